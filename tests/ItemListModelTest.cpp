/*
 * Tests how menu records reach ItemListModel and how long they live. A job makes an ItemBatch with
 * MakeItemBatch and parses lines into its chained records with ParseMenuLine, which returns the
 * next record each time. It then hands the batch to the list with InsertItemBatch. Records can
 * also be allocated from the model and inserted one call at a time. Shared ownership keeps
 * batches, single records and window state readable after the list or window is gone. Further
 * cases check the 255-byte cut of short texts, the memory cost per item, and that an impossible
 * batch comes back empty.
 */
#include "menuwin/ItemListModel.h"

#include "gopher/MenuLine.h"
#include "jobs/ItemList.h"
#include "jobs/MenuJob.h"
#include "tests/support/StatusWindow.h"

#include <gtest/gtest.h>

#include <climits>

#include <malloc.h>

#include <future>
#include <string>
#include <vector>

namespace {

// Three items of different types, with TAB-separated fields and no line ending.
const std::vector<std::string> kLines = {
    "1Docs\t/docs\thost.example\t70",
    "0About\t/about.txt\thost.example\t70",
    "iJust information\t\tnull.host\t1",
};

// Counts insertions as the views see them.
struct Insertions {
    // Each rowsInserted signal adds its first and last row, so one insertion of three rows shows
    // as the single pair {0, 2}.
    explicit Insertions(ItemListModel &model) {
        QObject::connect(
            &model, &QAbstractItemModel::rowsInserted,
            [this](const QModelIndex &, int first, int last) { ranges.emplace_back(first, last); });
    }
    std::vector<std::pair<int, int>> ranges;
};

TEST(ItemListModelTest, AJobFillsTheListInOneInsertionOnTheWindowThread) {
    ItemListModel model;
    Insertions insertions(model);
    const WindowHandle list = model.handle();
    RunJobServingMessages([&] {
        // The batch is sized to the line count, so parsing the last line returns the null end of
        // the chain.
        const ItemBatch batch = MakeItemBatch(static_cast<int>(kLines.size()));
        GopherItem *record = batch.records.get();
        for (std::string line : kLines)
            record = ParseMenuLine(record, line);
        EXPECT_EQ(record, nullptr); // the chain had exactly as many records
        EXPECT_EQ(InsertItemBatch(list, batch, static_cast<int>(kLines.size())), 3);
        InvalidateItemRecords(list);
    });
    // A single range means all three records arrived in one insertion rather than one per row.
    EXPECT_EQ(insertions.ranges, (std::vector<std::pair<int, int>>{{0, 2}}));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_STREQ(model.record(1)->selector(), "/about.txt");
    EXPECT_EQ(model.data(model.index(0, ItemListModel::DescriptionColumn), Qt::DisplayRole),
              QVariant(QStringLiteral("Docs")));
    EXPECT_EQ(model.rowOf(model.record(2).get()), 2);
}

// The job owns what it parses into: a list destroyed before the insert takes nothing from it.
TEST(ItemListModelTest, ABatchOutlivesAListThatGoesBeforeTheInsert) {
    auto model = std::make_unique<ItemListModel>();
    const WindowHandle list = model->handle();
    const ItemBatch batch = MakeItemBatch(2);
    model.reset();
    std::string line = kLines[0];
    ParseMenuLine(batch.records.get(), line);
    // With the list destroyed, the insert takes nothing and returns 0; a use_count of 1 shows no
    // other holder of the records remains.
    EXPECT_EQ(InsertItemBatch(list, batch, 2), 0);
    EXPECT_STREQ(batch.records[0].selector(), "/docs");
    EXPECT_EQ(batch.records.use_count(), 1);
}

TEST(ItemListModelTest, RecordsCanBeInsertedOneByOne) {
    ItemListModel model;
    Insertions insertions(model);
    for (std::string line : kLines) {
        GopherItem *record = model.allocItemRecords(1);
        ParseMenuLine(record, line);
        EXPECT_EQ(model.insertItemRecords(record, 1), 1);
    }
    EXPECT_EQ(insertions.ranges.size(), 3u);
    EXPECT_STREQ(model.record(2)->type(), "i");

    // Zero records gives null, and a record the model did not allocate is refused with 0 and adds
    // no row, so record(3) stays null.
    EXPECT_EQ(model.allocItemRecords(0), nullptr);
    GopherItem stranger;
    EXPECT_EQ(model.insertItemRecords(&stranger, 1), 0);
    EXPECT_EQ(model.record(3), nullptr);
}

TEST(ItemListModelTest, AParentItemOutlivesItsListAndItsWindow) {
    auto model = std::make_unique<ItemListModel>();
    GopherItem *first = model->allocItemRecords(2);
    std::string line = kLines[0];
    ParseMenuLine(first, line);
    // Two records are allocated but only the first is parsed; both are inserted.
    model->insertItemRecords(first, 2);

    MenuWindowState child;
    // The child keeps its own shared reference to record 0, so clearing the rows and destroying
    // the model leaves the record readable.
    child.parentItem = model->record(0);
    RemoveAllItemRecords(model->handle());
    EXPECT_EQ(model->rowCount(), 0);
    model.reset(); // the opening window is closed first
    EXPECT_STREQ(child.parentItem->selector(), "/docs");
}

// What the job of the window closed below sees.
std::shared_future<void> jobMayGoOn;
// Points at a promise in the test body and is set before the job starts.
std::promise<std::string> *jobSaw = nullptr;

// Blocks until the test has dropped its reference to the state and destroyed the window, then
// reads the cache path through the shared pointer it was given.
void lateJob(std::shared_ptr<MenuWindowState> state) {
    jobMayGoOn.wait();
    ReportStatus(*state, "Loading..."); // the window is gone: returns at once
    jobSaw->set_value(state->cachePath);
}

TEST(MenuWindowStateTest, AJobKeepsTheStateOfAWindowClosedWhileItRuns) {
    std::promise<void> goOn;
    jobMayGoOn = goOn.get_future().share();
    std::promise<std::string> saw;
    jobSaw = &saw;
    auto window = std::make_unique<StatusWindow>();
    auto state = std::make_shared<MenuWindowState>();
    state->client = window->handle();
    SetShortText(state->cachePath, "3/12/");
    ASSERT_TRUE(StartMenuJob(lateJob, kJobStackSize, state));
    state.reset(); // the window releases its state and goes
    window.reset();
    goOn.set_value();
    auto seen = saw.get_future();
    // The five-second limit makes a job that never finishes fail instead of hanging the test.
    ASSERT_EQ(seen.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(seen.get(), "3/12/");
}

TEST(MenuWindowStateTest, ShortTextsAreCutAt255Bytes) {
    searchText.set(std::string(300, 'q'));
    EXPECT_EQ(searchText.get(), std::string(255, 'q'));
    // Shown again in the search dialog: a character is not cut in half.
    std::string e150;
    for (int i = 0; i < 150; ++i)
        e150 += "\xC3\xA9";
    searchText.set(e150);
    // 150 copies of the two-byte character make 300 bytes; cutting at 255 would split the 128th
    // character, so the text keeps 254 bytes, 127 whole characters.
    EXPECT_EQ(searchText.get(), e150.substr(0, 254));
    MenuWindowState state;
    SetShortText(state.hostName, "gopher.example");
    EXPECT_EQ(state.hostName, "gopher.example");
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(ItemListModelTest, AHundredThousandItemsCostAboutThreeHundredBytesEach) {
    constexpr int kItems = 100000;
    // Large blocks come from mmap and are counted apart from the heap.
    const auto inUse = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
    const std::size_t before = inUse();
    {
        ItemListModel model;
        GopherItem *record = model.allocItemRecords(kItems);
        GopherItem *first = record;
        for (int i = 0; i < kItems; ++i) {
            std::string line = "0A document of the archive, number " + std::to_string(i) +
                               "\t/archive/2026/document-" + std::to_string(i) +
                               ".txt\tgopher.example.org\t70";
            record = ParseMenuLine(record, line);
        }
        model.insertItemRecords(first, kItems);
        // Measured while the model still holds the records; for example, 30,000,000 bytes over
        // 100,000 items is exactly the 300-byte limit.
        const std::size_t perItem = (inUse() - before) / kItems;
        EXPECT_LE(perItem, 300u);
        std::printf("record memory: %zu bytes per item\n", perItem);
        std::fflush(stdout);
    }
}
#endif

// A menu of more items than memory holds lists nothing: the batch is empty, and the job goes
// on to "Information Loaded OK" with an empty list rather than ending the program.
TEST(ItemListModelTest, ABatchThatCannotBeAllocatedIsEmpty) {
    // Zero, a negative count, INT_MAX, one past the int range and LONG_MAX must each give null
    // records and size 0.
    for (const long count : {0L, -1L, static_cast<long>(INT_MAX), INT_MAX + 1L, LONG_MAX}) {
        const ItemBatch batch = MakeItemBatch(count);
        EXPECT_EQ(batch.records, nullptr) << count;
        EXPECT_EQ(batch.size, 0) << count;
    }
    const ItemBatch small = MakeItemBatch(3);
    ASSERT_NE(small.records, nullptr);
    EXPECT_EQ(small.size, 3);
    // Records come already chained through next with a null end, which is how ParseMenuLine walks
    // from one record to the next.
    EXPECT_EQ(small.records[0].next, &small.records[1]);
    EXPECT_EQ(small.records[2].next, nullptr);
}

} // namespace
