// Upload All and Download All on sessions: the database survives the round trip into a second
// module, a bad folder stops the download before anything is cleared, a stop or a failed answer
// leaves whole files only, and two sessions run side by side in two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "files/TemplateFile.h"
#include "ops/Bulk.h"
#include "ops/Manifest.h"
#include "ops/TemplateSize.h"
#include "ops/Templates.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "support/OpsModule.h"

using namespace opstest;
using ops::BulkResult;
using ops::BulkStep;
using ops::Outcome;

namespace {

// Five ascending slots with gaps between them. The moved lists and OccupiedSlots are compared
// against this exact order.
const std::vector<int> SLOTS = {2, 3, 7, 8, 10};

// Builds the file names that Entries is expected to return. The %04d format zero-pads, so 7 gives
// "0007.fpt" and 10 gives "0010.fpt". Because of the padding, ascending slots also sort as
// ascending names, which the comparison with the sorted Entries relies on.
std::vector<std::string> FileNames(const std::vector<int>& slots)
{
    std::vector<std::string> names;
    for (int n : slots) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.fpt", n);
        names.push_back(name);
    }
    return names;
}

// Every file of the folder is the whole record of its slot: what the module keeps opens it.
// A transfer that read every slot ends with the manifest; one cut short leaves none.
void ExpectWholeFiles(const OpsModule& m, const TempFolder& folder, const std::vector<int>& slots,
                      bool manifest)
{
    std::vector<std::string> names = FileNames(slots);
    // "manifest.json" sorts after every digit-led name, so appending it at the end keeps the list
    // in Entries' sorted order.
    if (manifest)
        names.push_back("manifest.json");
    // Exact equality means any leftover partial or temporary file makes this fail, as would a
    // missing manifest.
    EXPECT_EQ(folder.Entries(), names) << "no other file, no temporary one";
    for (int n : slots) {
        const auto file = ReadFile(folder.File(n));
        const auto kept = m.module.TemplateAt(n);
        // The file must be exactly one record long, while the module's template may be shorter.
        // Only the template's own bytes are compared, as a prefix of the file.
        EXPECT_EQ(file.size(), ops::RecordSize(m.session)) << n;
        // This guards std::equal, which reads kept.size() bytes of file and would run past its end
        // if the template were longer.
        ASSERT_LE(kept.size(), file.size());
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), file.begin())) << n;
    }
}

// Parameterised by model name, so the round trip runs on each model listed in the instantiation
// below.
class OpsBulkRoundTrip : public testing::TestWithParam<const char*>
{
};

} // namespace

TEST_P(OpsBulkRoundTrip, UploadThenDownloadIntoASecondModuleGivesTheSameSlots)
{
    OpsModule a(GetParam());
    ASSERT_TRUE(a.Connect());
    a.Fill(SLOTS);
    TempFolder folder;

    std::vector<BulkStep> steps;
    const BulkResult up = ops::UploadAll(a.session, folder.Path(),
                                         [&](const BulkStep& s) { steps.push_back(s); }, nullptr);
    ASSERT_EQ(up.outcome, Outcome::Done) << up.answer.reason;
    EXPECT_EQ(up.moved, SLOTS);
    EXPECT_TRUE(up.notMoved.empty());
    ExpectWholeFiles(a, folder, SLOTS, true);
    // One step per saved slot. On the last step nDone equals nTotal, and nBytes counts five whole
    // records (5 × 498 on KT06, whose files these tests write at 498 bytes).
    ASSERT_EQ(steps.size(), SLOTS.size());
    EXPECT_EQ(steps.back().nDone, 5);
    EXPECT_EQ(steps.back().nTotal, 5);
    EXPECT_EQ(steps.back().nBytes, 5 * ops::RecordSize(a.session));

    OpsModule b(GetParam());
    ASSERT_TRUE(b.Connect());
    // Slots 1 and 50 are outside SLOTS. After a download with the clear flag set, b's occupied
    // slots can only equal a's if these two were cleared.
    b.Fill({1, 50}); // cleared by the download
    steps.clear();
    // The third argument true asks for the clear before writing, unlike the false in the next
    // test.
    const BulkResult down = ops::DownloadAll(b.session, folder.Path(), true,
                                             [&](const BulkStep& s) { steps.push_back(s); }, nullptr);
    ASSERT_EQ(down.outcome, Outcome::Done) << down.answer.reason;
    EXPECT_EQ(down.moved, SLOTS);
    EXPECT_TRUE(down.notMoved.empty());
    EXPECT_EQ(steps.size(), SLOTS.size());
    EXPECT_EQ(b.module.OccupiedSlots(), a.module.OccupiedSlots());
    for (int n : SLOTS)
        EXPECT_EQ(b.module.TemplateAt(n), a.module.TemplateAt(n)) << n;
    EXPECT_TRUE(b.LineIsClean());
}

// The name generator gives the instances the readable names KT06 and PLX340T.
INSTANTIATE_TEST_SUITE_P(Models, OpsBulkRoundTrip, testing::Values("KT06", "PLX340T"),
                         [](const auto& info) { return std::string(info.param); });

// Without the clear, a slot holding a template gets the file's one; the others stay.
TEST(OpsBulk, DownloadWithoutClearReplacesOnlyTheSlotsOfTheFolder)
{
    OpsModule a("KT06");
    ASSERT_TRUE(a.Connect());
    a.Fill({2, 3});
    TempFolder folder;
    ASSERT_EQ(ops::UploadAll(a.session, folder.Path(), nullptr, nullptr).outcome, Outcome::Done);

    OpsModule b("KT06");
    ASSERT_TRUE(b.Connect());
    // Slot 2 gets a different finger from a's slot 2, so the equality check below proves the file
    // replaced it. Slot 50 is outside the folder and must survive.
    ASSERT_TRUE(b.module.EnrollFinger(2, 999));
    ASSERT_TRUE(b.module.EnrollFinger(50, 998));
    const auto kept50 = b.module.TemplateAt(50);
    const BulkResult down = ops::DownloadAll(b.session, folder.Path(), false, nullptr, nullptr);
    ASSERT_EQ(down.outcome, Outcome::Done) << down.answer.reason;
    EXPECT_EQ(down.moved, (std::vector<int>{2, 3}));
    EXPECT_EQ(b.module.TemplateAt(2), a.module.TemplateAt(2));
    EXPECT_EQ(b.module.TemplateAt(3), a.module.TemplateAt(3));
    EXPECT_EQ(b.module.TemplateAt(50), kept50);
    // No Clear All command reached the module when the clear flag was false.
    EXPECT_EQ(b.Received(CMD_CLEAR_ALL_TEMPLATE), 0);
}

// One bad numbered entry stops the download before the module is touched.
TEST(OpsBulk, DownloadRefusesABadFolderBeforeClearing)
{
    using Kind = ops::FileProblemKind;
    struct Row
    {
        const char* what;
        Kind kind;
        void (*make)(const std::string& path);
    };
    // Each row spoils slot 3's entry in its own way. The sizes are measured against KT06's
    // 498-byte record: 497 bytes is too short, and one byte over the buffer is too long. The 499
    // and 812 byte cases fit the buffer but are another record's size, so they give the RecordSize
    // kind. A dangling symlink cannot be read.
    const Row rows[] = {
        {"a folder", Kind::NotRegularFile, [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"an empty file", Kind::WrongSize, [](const std::string& p) { WriteFile(p, {}); }},
        {"one byte short", Kind::WrongSize, [](const std::string& p) { WriteFile(p, std::vector<std::uint8_t>(497, 1)); }},
        {"longer than the buffer", Kind::WrongSize,
         [](const std::string& p) { WriteFile(p, std::vector<std::uint8_t>(TEMPLATE_BUF_SIZE + 1, 1)); }},
        // Held by the buffers but of another record: cut to fit, a broken template.
        {"one byte long", Kind::RecordSize, [](const std::string& p) { WriteFile(p, std::vector<std::uint8_t>(499, 1)); }},
        {"a KT41 record", Kind::RecordSize, [](const std::string& p) { WriteFile(p, std::vector<std::uint8_t>(812, 1)); }},
        {"a link to nothing", Kind::Unreadable,
         [](const std::string& p) { ASSERT_EQ(::symlink("nowhere.fpt", p.c_str()), 0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OpsModule m("KT06");
        ASSERT_TRUE(m.Connect());
        m.Fill({1, 4});
        TempFolder folder;
        WriteFile(folder.File(1), std::vector<std::uint8_t>(498, 7));
        // The bad entry sits after a valid slot 1. The refusal therefore proves the whole folder
        // is checked before slot 1 is written.
        row.make(folder.File(3));
        // Clearing the log drops the packets sent by Connect, so ReceivedPackets below holds only
        // what DownloadAll sent.
        m.module.ClearPacketLog();

        const BulkResult down = ops::DownloadAll(m.session, folder.Path(), true, nullptr, nullptr);
        EXPECT_EQ(down.outcome, Outcome::Refused);
        EXPECT_EQ(down.fileProblem, folder.File(3));
        EXPECT_EQ(down.problem.kind, row.kind);
        EXPECT_TRUE(down.moved.empty());
        EXPECT_TRUE(m.module.ReceivedPackets().empty()) << "nothing cleared, nothing written";
        // The module's earlier slots, 1 and 4, are still there.
        EXPECT_EQ(m.module.OccupiedSlots(), (std::vector<int>{1, 4}));
    }

    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    // A missing folder is refused as FolderUnreadable, and the folder path itself is the one
    // named.
    const std::string missing = "/nonexistent-kelvane-folder";
    const BulkResult down = ops::DownloadAll(m.session, missing, true, nullptr, nullptr);
    EXPECT_EQ(down.outcome, Outcome::Refused);
    EXPECT_EQ(down.fileProblem, missing);
    EXPECT_EQ(down.problem.kind, Kind::FolderUnreadable);
    EXPECT_EQ(m.Received(CMD_CLEAR_ALL_TEMPLATE), 0);
}

// A folder whose manifest names another model or template size than the module's is refused
// before the clear, whatever its files; one of this module goes in.
TEST(OpsBulk, DownloadRefusesTheBackupOfAnotherModel)
{
    struct Row
    {
        const char* model;
        int templateSize;
        bool refused;
    };
    // Only the last row matches the module's model and its 496-byte template size. The other rows
    // differ in model, in size, or in both.
    const Row rows[] = {{"KT41", 810, true}, {"KT22", 496, true}, {"KT06", 810, true}, {"KT06", 496, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.model) + " " + std::to_string(row.templateSize));
        OpsModule m("KT06");
        ASSERT_TRUE(m.Connect());
        m.Fill({4});
        TempFolder folder;
        WriteFile(folder.File(1), std::vector<std::uint8_t>(498, 7));
        ops::Manifest manifest;
        manifest.model = manifest.deviceName = row.model;
        manifest.templateSize = row.templateSize;
        std::string error;
        ASSERT_TRUE(ops::WriteManifest(folder.Path(), manifest, &error)) << error;
        m.module.ClearPacketLog();

        const BulkResult down = ops::DownloadAll(m.session, folder.Path(), true, nullptr, nullptr);
        if (!row.refused) {
            EXPECT_EQ(down.outcome, Outcome::Done);
            // Slot 4 was cleared and slot 1 was written from the folder's file.
            EXPECT_EQ(m.module.OccupiedSlots(), std::vector<int>{1});
            continue;
        }
        EXPECT_EQ(down.outcome, Outcome::Refused);
        EXPECT_EQ(down.problem.kind, ops::FileProblemKind::OtherModel);
        EXPECT_EQ(down.fileProblem, ops::ManifestPath(folder.Path()));
        EXPECT_EQ(down.problem.manifestModel, row.model);
        EXPECT_EQ(down.problem.moduleModel, "KT06");
        // length reports the manifest's template size, and shortest reports the module's, 496.
        EXPECT_EQ(down.problem.length, static_cast<std::uint64_t>(row.templateSize));
        EXPECT_EQ(down.problem.shortest, 496u);
        EXPECT_TRUE(m.module.ReceivedPackets().empty()) << "nothing cleared, nothing written";
        EXPECT_EQ(m.module.OccupiedSlots(), std::vector<int>{4});
    }
}

// A line that fails after a template's data went out leaves that template uncertain: the
// module may have stored it. One refused before its data (an "unsupported" answer to the
// command) is not written.
TEST(OpsBulk, DownloadCutShortAfterTheDataNamesTheTemplateUncertain)
{
    OpsModule a("KT06");
    ASSERT_TRUE(a.Connect());
    a.Fill({1, 2, 3});
    TempFolder folder;
    ASSERT_EQ(ops::UploadAll(a.session, folder.Path(), nullptr, nullptr).outcome, Outcome::Done);

    struct Row
    {
        sim::FaultKind kind;
        sim::FaultPhase phase;
        int uncertain;
    };
    // A closed line and a damaged data packet both come after slot 2's data went out, so slot 2 is
    // uncertain. An Unsupported answer to the command comes before the data, so slot 2 is not
    // uncertain.
    for (const Row& row : {Row{sim::FaultKind::ClosePty, sim::FaultPhase::DataPacket, 2},
                           Row{sim::FaultKind::BadChecksum, sim::FaultPhase::DataPacket, 2},
                           Row{sim::FaultKind::Unsupported, sim::FaultPhase::Response, 0}}) {
        SCOPED_TRACE(row.uncertain);
        OpsModule b("KT06");
        ASSERT_TRUE(b.Connect());
        sim::FaultSpec fault;
        fault.kind = row.kind;
        fault.phase = row.phase;
        fault.code = CMD_WRITE_TEMPLATE;
        // skip = 1 lets slot 1's transfer through, so the fault lands on slot 2. That is why the
        // expected results are moved {1} and nStoppedAt 2.
        fault.skip = 1;
        b.module.SetFault(fault);
        const BulkResult down = ops::DownloadAll(b.session, folder.Path(), true, nullptr, nullptr);
        EXPECT_EQ(down.nStoppedAt, 2);
        EXPECT_EQ(down.moved, std::vector<int>{1});
        EXPECT_EQ(down.nUncertain, row.uncertain);
        const auto two = b.module.TemplateAt(2);
        if (row.uncertain == 0)
            EXPECT_TRUE(two.empty());
        else
            EXPECT_TRUE(two.empty() || two == a.module.TemplateAt(2));
    }
}

TEST(OpsBulk, StopBetweenTemplatesLeavesWholeFilesOnly)
{
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    m.Fill(SLOTS);
    TempFolder folder;
    std::atomic<bool> stop{false};
    // The callback sets stop once the second file is saved. The upload must then end before the
    // third read.
    const BulkResult up = ops::UploadAll(
        m.session, folder.Path(), [&](const BulkStep& s) { stop = s.nDone == 2; }, &stop);
    EXPECT_EQ(up.outcome, Outcome::Stopped);
    EXPECT_EQ(up.moved, (std::vector<int>{2, 3}));
    // A stopped upload leaves only the files it finished, and no manifest.
    ExpectWholeFiles(m, folder, {2, 3}, false);
    EXPECT_EQ(m.Received(CMD_READ_TEMPLATE), 2) << "no template is read after the stop";
    EXPECT_TRUE(m.LineIsClean());
}

// A damaged answer in the third read ends the upload; what was saved stays, whole.
TEST(OpsBulk, FailedAnswerMidUploadKeepsTheSavedFiles)
{
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    m.Fill(SLOTS);
    TempFolder folder;
    sim::FaultSpec fault;
    fault.kind = sim::FaultKind::BadChecksum;
    fault.phase = sim::FaultPhase::DataPacket;
    fault.code = CMD_READ_TEMPLATE;
    // skip = 2 lets the first two reads' data through, so the damaged packet is slot 7's. Hence
    // nStoppedAt is 7 and moved is {2, 3}.
    fault.skip = 2;
    m.module.SetFault(fault);

    const BulkResult up = ops::UploadAll(m.session, folder.Path(), nullptr, nullptr);
    EXPECT_EQ(up.outcome, Outcome::Communication);
    EXPECT_EQ(up.answer.wCode, CMD_READ_TEMPLATE);
    EXPECT_EQ(up.nStoppedAt, 7);
    EXPECT_EQ(up.moved, (std::vector<int>{2, 3}));
    // The fault fired exactly once.
    EXPECT_EQ(m.module.FaultsFired(), 1);
    ExpectWholeFiles(m, folder, {2, 3}, false);
}

// The hooks see each step as it happens, in order: the Read Template command in the packet
// buffer before it goes out, every template read (also one whose file then cannot be written),
// and a module's refusal with its answer still in the packet buffer.
TEST(OpsBulk, HooksSeeEachStepWithItsPacket)
{
    OpsModule a("KT06");
    ASSERT_TRUE(a.Connect());
    a.Fill({2, 3, 7});
    TempFolder folder;
    // A regular file inside the folder. The second row uses it as the folder path, so every file
    // write fails while the reads still go ahead.
    WriteFile(folder.Path() + "/plainfile", {1});

    std::vector<std::string> events;
    ops::BulkHooks hooks;
    hooks.onBegin = [&] { events.push_back("begin"); };
    hooks.onReadCommand = [&](int n) {
        // The hook runs before the command is sent, so the session's packet buffer still holds the
        // Read Template command. Its data word is the slot number and its checksum is in the fixed
        // position.
        const std::uint8_t* packet = a.session.packetBuf;
        EXPECT_EQ(GetWord(packet, OFF_PREFIX), PREFIX_CMD);
        EXPECT_EQ(GetWord(packet, OFF_CMD), CMD_READ_TEMPLATE);
        EXPECT_EQ(GetWord(packet, OFF_DAT), n);
        EXPECT_EQ(GetWord(packet, OFF_CKS_FIXED), GetCheckSumOf(packet, true));
        events.push_back("command " + std::to_string(n));
    };
    hooks.onRead = [&](const BulkStep& s) {
        events.push_back("read " + std::to_string(s.nTemplateNo) + " " + std::to_string(s.nRead) +
                         "/" + std::to_string(s.nTotal));
    };
    auto onSaved = [&](const BulkStep& s) { events.push_back("saved " + std::to_string(s.nTemplateNo)); };

    struct Row
    {
        std::string folder;
        std::vector<int> saved;
    };
    // In the plainfile row the upload still reports Done and every read hook fires, but nothing is
    // saved, so moved is empty and no "saved" event appears.
    for (const Row& row : {Row{folder.Path(), {2, 3, 7}}, Row{folder.Path() + "/plainfile", {}}}) {
        SCOPED_TRACE(row.folder);
        events.clear();
        const BulkResult up = ops::UploadAll(a.session, row.folder, onSaved, nullptr, hooks);
        ASSERT_EQ(up.outcome, Outcome::Done) << up.answer.reason;
        EXPECT_EQ(up.moved, row.saved);
        std::vector<std::string> expected{"begin"};
        for (int i : {0, 1, 2}) {
            // Each slot is expected to produce, in order, its command, its read (counted i+1 of 3)
            // and, when it was written, its save.
            const std::string n = std::to_string(std::vector<int>{2, 3, 7}[static_cast<std::size_t>(i)]);
            expected.push_back("command " + n);
            expected.push_back("read " + n + " " + std::to_string(i + 1) + "/3");
            if (!row.saved.empty())
                expected.push_back("saved " + n);
        }
        EXPECT_EQ(events, expected);
    }

    // A slot beyond the module's range is refused in the data phase; the others go in.
    OpsModule b("KT06");
    ASSERT_TRUE(b.Connect());
    // Raising the session's maximum by one makes the library accept a file one slot past the
    // module's range. The simulated module then refuses it with RESULT_INVALID_TEMPLATE_NO.
    const int beyond = b.session.nMaxTemplateNo + 1;
    b.session.nMaxTemplateNo = beyond;
    // The file is copied from slot 2, so only its slot number, not its size, is wrong.
    WriteFile(folder.File(beyond), ReadFile(folder.File(2)));
    events.clear();
    // The hook sees the refusal while the module's response is still in the packet buffer: a
    // non-zero return word, and a data word equal to the answer's wDat.
    hooks.onRefused = [&](const ops::Answer& refusal, int n) {
        EXPECT_EQ(refusal.outcome, Outcome::Refused);
        EXPECT_EQ(refusal.wCode, CMD_WRITE_TEMPLATE);
        EXPECT_EQ(refusal.wDat, RESULT_INVALID_TEMPLATE_NO);
        EXPECT_NE(GetWord(b.session.packetBuf, OFF_RET), 0);
        EXPECT_EQ(GetWord(b.session.packetBuf, OFF_RESP_DAT), refusal.wDat);
        events.push_back("refused " + std::to_string(n));
    };
    auto onWritten = [&](const BulkStep& s) { events.push_back("written " + std::to_string(s.nTemplateNo)); };
    const BulkResult down = ops::DownloadAll(b.session, folder.Path(), true, onWritten, nullptr, hooks);
    ASSERT_EQ(down.outcome, Outcome::Done) << down.answer.reason;
    EXPECT_EQ(down.moved, (std::vector<int>{2, 3, 7}));
    EXPECT_EQ(down.notMoved, std::vector<int>{beyond});
    // The refusal comes last because slots are written in ascending order and the extra slot is
    // above 7. A per-slot refusal goes into notMoved and still leaves the outcome Done.
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "written 2", "written 3", "written 7",
                                                "refused " + std::to_string(beyond)}));
    EXPECT_TRUE(b.LineIsClean());
}

// Each session has its own port, buffers and model: two modules of different template sizes,
// driven at once from two threads, each get their own database back.
TEST(OpsBulk, TwoSessionsInParallelThreadsBothComplete)
{
    OpsModule kt06("KT06");
    OpsModule plx("PLX290");
    ASSERT_TRUE(kt06.Connect());
    ASSERT_TRUE(plx.Connect());
    kt06.Fill(SLOTS);
    plx.Fill({1, 2, 3});
    TempFolder kt06Folder, plxFolder;
    const auto kt06Before = kt06.module.TemplateAt(7);
    const auto plxBefore = plx.module.TemplateAt(2);

    // The results are kt06 upload, kt06 download, plx upload and plx download, in that order.
    BulkResult results[4];
    auto run = [](OpsModule& m, const TempFolder& folder, BulkResult* up, BulkResult* down) {
        *up = ops::UploadAll(m.session, folder.Path(), nullptr, nullptr);
        // The download runs only after a finished upload, back into the same module's folder with
        // the clear flag set.
        if (up->outcome == Outcome::Done)
            *down = ops::DownloadAll(m.session, folder.Path(), true, nullptr, nullptr);
    };
    // std::thread copies its arguments. std::ref and std::cref pass the fixtures themselves so
    // that each thread drives its own module.
    std::thread first(run, std::ref(kt06), std::cref(kt06Folder), &results[0], &results[1]);
    std::thread second(run, std::ref(plx), std::cref(plxFolder), &results[2], &results[3]);
    first.join();
    second.join();

    for (const BulkResult& r : results)
        EXPECT_EQ(r.outcome, Outcome::Done) << r.answer.reason;
    EXPECT_EQ(results[1].moved, SLOTS);
    EXPECT_EQ(results[3].moved, (std::vector<int>{1, 2, 3}));
    ExpectWholeFiles(kt06, kt06Folder, SLOTS, true);
    ExpectWholeFiles(plx, plxFolder, {1, 2, 3}, true);
    // Each template read before the round trip is back in its slot after clearing and downloading.
    EXPECT_EQ(kt06.module.TemplateAt(7), kt06Before);
    EXPECT_EQ(plx.module.TemplateAt(2), plxBefore);
}
