// A second start, as the program makes it: exits 0 when a copy serving the
// key given as the argument answered, 3 when none did.
#include <QCoreApplication>

#include "platform/system.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    return karuno::platform::AnotherCopyIsRunning(argv[1]) ? 0 : 3;
}
