// The result list sorted by a field line from the 並べ替え dialog: the same
// order as krn list --sort gives, kept for the category when the list is
// filled again, stepped through in that order, and 元の順 brings back the
// order it was filled in.
#include <QAbstractButton>
#include <QTest>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/inspect.h"
#include "resources/resource_ids.h"
#include "search/condition_fields.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"

namespace karuno::testing {
namespace {

using namespace platform;
namespace ids = karuno::resources;

constexpr int Book = 2;

generator::GeneratorOptions Books() {
    generator::GeneratorOptions options;
    options.seed = 11;
    options.files[Book] = {0, 1};
    return options;
}

std::string Serial(RecordRef record) {
    char serial[8];
    std::snprintf(serial, sizeof serial, "%02d%02d", record.fileNumber, record.slot);
    return serial;
}

class ListOrderTest : public ProgramTest {
protected:
    std::vector<std::string> ListedSerials() const {
        std::vector<std::string> serials;
        for (int hit = 1; hit <= app->engine.hits.hitCount; ++hit) serials.push_back(Serial(Hit(hit)));
        return serials;
    }
    // Chooses `radioId` (and the reverse order or not) in the sort dialog.
    void ChooseInDialog(int radioId, bool descending) {
        SetDialogHandler([&](WindowHandle dialog, const DialogTemplate&) {
            QTest::mouseClick(qobject_cast<QAbstractButton*>(WidgetOf(GetDlgItem(dialog, radioId))), Qt::LeftButton,
                              {}, QPoint(6, 5));
            if ((IsDlgButtonChecked(dialog, ids::SortDescendingId) == BST_CHECKED) != descending)
                CheckDlgButton(dialog, ids::SortDescendingId, descending ? BST_CHECKED : BST_UNCHECKED);
            SendMessage(dialog, WM_COMMAND, IDOK);
        });
        Command(ids::CmdSortList);
        SetDialogHandler({});
    }
};

// krn's listing of BOOK sorted by 著者, serials in order.
std::vector<std::string> KrnSortedSerials(const std::string& dir, const std::string& sort) {
    const std::string command = std::string(KRN_BINARY) + " list '" + dir + "' BOOK --sort '" + sort + "' --format tsv";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::vector<std::string> serials;
    char line[8192];
    while (pipe && std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        // file, slot, serial, ... under a header line
        const std::string text = line;
        const std::size_t first = text.find('\t');
        const std::size_t second = first == std::string::npos ? first : text.find('\t', first + 1);
        if (second != std::string::npos && text.compare(0, 4, "file") != 0) serials.push_back(text.substr(second + 1, 4));
    }
    return serials;
}

TEST_F(ListOrderTest, SortsAsKrnDoesKeepsTheOrderAndGoesBack) {
    Start(Books());
    OpenCategory(Book);
    const std::vector<std::string> newestFirst = ListedSerials();
    const CategoryField* author = FindField(Book, Sjis("著者"));
    ASSERT_NE(author, nullptr);

    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending);
        ChooseInDialog(ids::SortFieldBaseId + author->slot, descending);
        const std::vector<std::string> krn = KrnSortedSerials(dir.path(), descending ? "著者,-" : "著者");
        ASSERT_EQ(krn.size(), newestFirst.size());
        EXPECT_EQ(ListedSerials(), krn);
        EXPECT_NE(ListedSerials(), newestFirst);
    }

    // The toolbar's order button turns a sorted list round.
    Command(ids::CmdToggleOrder);
    EXPECT_EQ(ListedSerials(), KrnSortedSerials(dir.path(), "著者"));
    Command(ids::CmdToggleOrder);
    EXPECT_EQ(ListedSerials(), KrnSortedSerials(dir.path(), "著者,-"));

    // Filled again, the list keeps the category's order; the record view
    // steps through it in that order.
    Command(ids::CmdNewestFirst);
    const std::vector<std::string> sorted = ListedSerials();
    EXPECT_EQ(sorted, KrnSortedSerials(dir.path(), "著者,-"));
    OpenHit(1);
    Command(ids::CmdNext);
    EXPECT_EQ(View().currentHit, 2);
    EXPECT_EQ(Serial(Hit(View().currentHit)), sorted[1]);

    // 元の順 gives the list back as it was filled, the record shown still current.
    const RecordRef shown = Hit(View().currentHit);
    ChooseInDialog(ids::SortOriginalId, false);
    EXPECT_EQ(ListedSerials(), newestFirst);
    EXPECT_EQ(Serial(Hit(View().currentHit)), Serial(shown));
}

TEST_F(ListOrderTest, EachCategoryKeepsItsOwnOrder) {
    generator::GeneratorOptions options = Books();
    options.files[0] = {0};
    Start(options);
    OpenCategory(Book);
    const CategoryField* author = FindField(Book, Sjis("著者"));
    ASSERT_NE(author, nullptr);
    ChooseInDialog(ids::SortFieldBaseId + author->slot, false);
    const std::vector<std::string> sortedBooks = ListedSerials();

    Command(ids::CmdBack);
    OpenCategory(0);
    Command(ids::CmdNewestFirst);
    EXPECT_EQ(Serial(Hit(1)), "0099") << "映画 is listed newest first as ever";
    Command(ids::CmdBack);
    OpenCategory(Book);
    EXPECT_EQ(ListedSerials(), sortedBooks);
}

}  // namespace
}  // namespace karuno::testing
