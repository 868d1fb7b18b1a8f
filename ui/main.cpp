// The program "karuno": a reader for the review notes of its collection.
#include <csignal>
#include <cstdio>

#include "platform/desktop_start.h"
#include "platform/platform.h"
#include "ui/command_line.h"
#include "ui/win_main.h"

int main(int argc, char** argv) {
    // A write past a file-size limit then fails like one to a full disk:
    // reported, and its temporary file removed.
    std::signal(SIGXFSZ, SIG_IGN);
    karuno::ui::ProgramOptions options;
    if (std::optional<int> answered = karuno::ui::AnswerCommandLine(argc, argv, stdout, stderr, options))
        return *answered;
    const karuno::platform::Desktop desktop = karuno::platform::OpenDesktop(karuno::ui::ProgramName, KARUNO_VERSION);
    if (!karuno::platform::JapaneseFontInstalled()) std::fprintf(stderr, "%s\n", karuno::platform::NoJapaneseFontMessage);
    karuno::platform::WindowSystem windowSystem;
    return karuno::ui::WinMain(karuno::platform::SW_SHOWNORMAL, options.collectionDir);
}
