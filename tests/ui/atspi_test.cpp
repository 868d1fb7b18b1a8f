// The real program on an X server of its own with the desktop's
// accessibility bus, as a screen reader finds it: a session bus, the AT-SPI
// bus launcher and registry, accessibility switched on the way desktop
// settings switch it on. The test then asks the registry over D-Bus, as an
// assistive tool does, what the program's text boxes are called.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "collection/collection_files.h"
#include "search/search_conditions.h"
#include "search/whole_text_search.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_on_x.h"
#include "views/category_caption.h"

namespace karuno::testing {
namespace {

constexpr const char* BusLauncher = "/usr/libexec/at-spi-bus-launcher";

struct Node {
    QString role;
    QString name;
};

// A D-Bus session of the test's own with the AT-SPI bus in it.
class AccessibilityBus {
public:
    AccessibilityBus() {
        session_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!session_.waitForStarted(WaitMilliseconds) || !session_.waitForReadyRead(WaitMilliseconds)) return;
        sessionAddress_ = QString::fromUtf8(session_.readLine()).trimmed();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", sessionAddress_);
        launcher_.setProcessEnvironment(environment);
        launcher_.start(BusLauncher, {"--launch-immediately"});
        if (!launcher_.waitForStarted(WaitMilliseconds)) return;
        QDBusConnection session = QDBusConnection::connectToBus(sessionAddress_, "karuno-test-session");
        // As the desktop's accessibility setting does.
        WaitFor([&] {
            QDBusMessage set = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                              "org.freedesktop.DBus.Properties", "Set");
            set << "org.a11y.Status" << "IsEnabled" << QVariant::fromValue(QDBusVariant(true));
            return session.call(set).type() == QDBusMessage::ReplyMessage;
        });
        QDBusMessage address =
            session.call(QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
        if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty()) return;
        accessibility_ = QDBusConnection::connectToBus(address.arguments().first().toString(), "karuno-test-a11y");
    }
    ~AccessibilityBus() {
        QDBusConnection::disconnectFromBus("karuno-test-a11y");
        QDBusConnection::disconnectFromBus("karuno-test-session");
        for (QProcess* process : {&launcher_, &session_}) {
            process->terminate();
            if (!process->waitForFinished(WaitMilliseconds)) process->kill();
        }
    }

    bool Ready() const { return accessibility_.isConnected(); }
    const QString& SessionAddress() const { return sessionAddress_; }

    // The objects of the application named `application` in the registry,
    // walked from its root, with their roles and names: all of them, or
    // only those inside the window named `window`.
    std::vector<Node> Objects(const QString& application, const QString& window = {}) {
        std::vector<Node> found;
        for (const auto& [service, path] : Children("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"))
            if (Name(service, path) == application) Walk(service, path, 0, window.isEmpty(), window, found);
        return found;
    }

private:
    using Reference = std::pair<QString, QString>;  // bus name, object path

    QDBusMessage Call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QList<QVariant>& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(arguments);
        return accessibility_.call(call, QDBus::Block, 5000);
    }
    QString Name(const QString& service, const QString& path) {
        QDBusMessage reply = Call(service, path, "org.freedesktop.DBus.Properties", "Get",
                                  {"org.a11y.atspi.Accessible", "Name"});
        if (reply.arguments().isEmpty()) return {};
        return reply.arguments().first().value<QDBusVariant>().variant().toString();
    }
    std::vector<Reference> Children(const QString& service, const QString& path) {
        std::vector<Reference> children;
        QDBusMessage reply = Call(service, path, "org.a11y.atspi.Accessible", "GetChildren");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return children;
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString childService;
            QDBusObjectPath childPath;
            list.beginStructure();
            list >> childService >> childPath;
            list.endStructure();
            children.emplace_back(childService, childPath.path());
        }
        list.endArray();
        return children;
    }
    void Walk(const QString& service, const QString& path, int depth, bool inside, const QString& window,
              std::vector<Node>& found) {
        if (depth > 16 || found.size() > 3000) return;
        QDBusMessage role = Call(service, path, "org.a11y.atspi.Accessible", "GetRoleName");
        const Node node{role.arguments().isEmpty() ? QString() : role.arguments().first().toString(),
                        Name(service, path)};
        if (inside) found.push_back(node);
        inside = inside || node.name == window;
        for (const auto& [childService, childPath] : Children(service, path))
            Walk(childService, childPath, depth + 1, inside, window, found);
    }

    QProcess session_;
    QProcess launcher_;
    QString sessionAddress_;
    QDBusConnection accessibility_{QString()};
};

std::vector<QString> NamesOfRole(const std::vector<Node>& nodes, const QString& role) {
    std::vector<QString> names;
    for (const Node& node : nodes)
        if (node.role == role) names.push_back(node.name);
    return names;
}

TEST(AtSpiTest, TextBoxesAndTheRecordTextAreNamedOverTheAccessibilityBus) {
    if (!std::filesystem::exists(BusLauncher)) GTEST_SKIP() << "no AT-SPI bus launcher";
    AccessibilityBus bus;
    ASSERT_TRUE(bus.Ready()) << "no accessibility bus";

    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.SessionAddress().toUtf8());
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    ProgramOnX program;
    ASSERT_NO_FATAL_FAILURE(program.Start(OneFilmFile()));
    XServer& x = program.x;

    // The condition dialog of 映画: its thirteen text boxes (the genre row
    // has check boxes) each named by its label.
    x.Key(KeyReturn);
    x.Key('g', {KeyAlt});
    x.Key('s');
    const xcb_window_t dialog = x.WaitForWindow("条件設定（映画）");
    ASSERT_NE(dialog, 0u);
    std::vector<QString> boxes;
    WaitFor([&] {
        boxes = NamesOfRole(bus.Objects("karuno", "条件設定（映画）"), "text");
        return boxes.size() >= 13;
    });
    EXPECT_EQ(boxes.size(), 13u);
    const std::vector<QString> labels = {"題名", "原題", "監督", "出演", "ＳＴ", "年",
                                         "国",   "時間", "製作", "媒体", "備考", "ＩＤ", "メモ"};
    for (const QString& label : labels)
        EXPECT_NE(std::find(boxes.begin(), boxes.end(), label), boxes.end()) << label.toStdString();
    for (const QString& name : boxes) EXPECT_FALSE(name.isEmpty()) << "a text box without a name";
    x.Key(KeyEscape);
    ASSERT_TRUE(x.WaitUntilGone("条件設定（映画）"));

    // The record view: the record text by category and title, the memo.
    x.Key(KeyReturn);
    std::vector<QString> texts;
    WaitFor([&] {
        texts = NamesOfRole(bus.Objects("karuno"), "text");
        return std::any_of(texts.begin(), texts.end(), [](const QString& name) { return name.startsWith("映画: "); });
    });
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& name) { return name.startsWith("映画: "); }));
    EXPECT_NE(std::find(texts.begin(), texts.end(), QString("メモ")), texts.end());
}

// The 統計 window as a screen reader finds it: the choice box by what it
// chooses, the chart and the table by what they count.
TEST(AtSpiTest, TheStatisticsWindowNamesItsChoiceChartAndTable) {
    if (!std::filesystem::exists(BusLauncher)) GTEST_SKIP() << "no AT-SPI bus launcher";
    AccessibilityBus bus;
    ASSERT_TRUE(bus.Ready()) << "no accessibility bus";

    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.SessionAddress().toUtf8());
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    ProgramOnX program;
    ASSERT_NO_FATAL_FAILURE(program.Start(OneFilmFile()));
    XServer& x = program.x;
    x.Key(KeyReturn);  // 映画
    x.Key('t', {KeyControl});
    const QString title = QStringLiteral("統計 - 映　画");
    ASSERT_NE(x.WaitForWindow(title.toStdString()), 0u);
    std::vector<Node> nodes;
    const auto named = [&](const QString& role, const QString& part) {
        return std::any_of(nodes.begin(), nodes.end(),
                           [&](const Node& node) { return node.role == role && node.name.contains(part); });
    };
    WaitFor([&] {
        nodes = bus.Objects("karuno", title);
        return named("table", "年ごとの件数");
    });
    // The box is read by its choice, after its label.
    EXPECT_TRUE(named("label", "集計"));
    EXPECT_TRUE(named("combo box", "年"));
    EXPECT_TRUE(named("table", "年ごとの件数"));
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const Node& node) {
        return node.role != "table" && node.name.contains("年ごとの件数");
    })) << "the chart is named by what it counts";
}

// Counts the hits of a search.
struct CountingSink final : HitSink {
    bool Add(const FoundRecord&) override {
        ++hits;
        return true;
    }
    int hits = 0;
};

// The title screen's find box as a screen reader follows it: a word that
// records of 映画 and of 音楽 hold, typed into the box on the real
// program; both category buttons then name the number of their records
// that hold it, the count the engine's own search gives.
TEST(AtSpiTest, TheTitleScreensFindBoxCountsTheHitsOnEveryButton) {
    if (!std::filesystem::exists(BusLauncher)) GTEST_SKIP() << "no AT-SPI bus launcher";
    AccessibilityBus bus;
    ASSERT_TRUE(bus.Ready()) << "no accessibility bus";

    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.SessionAddress().toUtf8());
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    generator::GeneratorOptions films_and_music;
    films_and_music.files[0] = {0};
    films_and_music.files[1] = {0};
    ProgramOnX program;
    ASSERT_NO_FATAL_FAILURE(program.Start(films_and_music));

    const std::string word = "夏";
    Collection collection;
    collection.dataDir = program.dir.path();
    ScanCollection(collection);
    std::vector<QString> expected;
    for (int category : {0, 1}) {
        CountingSink counted;
        const WholeTextQuery query{WholeTextPattern(Sjis(word), FoldLevel::Stripped)};
        SearchWholeText(collection, collection.listing, category, query, counted);
        ASSERT_GT(counted.hits, 0) << "the word must stand in both categories";
        ASSERT_LT(counted.hits, 100) << "and not in every record";
        expected.push_back(QString::fromStdString(Utf8(CategoryButtonCaption(category, counted.hits))));
    }

    program.x.Key('f', {KeyControl});  // the title screen's box
    program.x.Type(word);
    std::vector<QString> buttons;
    const auto showsBoth = [&] {
        buttons = NamesOfRole(bus.Objects("karuno"), "push button");
        return std::all_of(expected.begin(), expected.end(), [&](const QString& caption) {
            return std::find(buttons.begin(), buttons.end(), caption) != buttons.end();
        });
    };
    WaitFor(showsBoth);
    for (const QString& caption : expected)
        EXPECT_NE(std::find(buttons.begin(), buttons.end(), caption), buttons.end()) << caption.toStdString();
}

}  // namespace
}  // namespace karuno::testing
