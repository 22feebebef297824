// Fuzzes the dialog's commands end to end against a module whose bytes come from the fuzzer:
// the connection test and identification, and SEND on every row of the command list, so that
// every handler's exchanges, the data phases (template reads, the sending phases and their
// answers), the Up Image worker's image loop, the bulk transfers and the result display all
// meet arbitrary answers.
//
// Input: row, model, finger time-out, flags, parameter (2), list choice, then the bytes the
// module sends.
//   row: 0..36 a row of the command list (29, Verify Downloaded Feature, is sent as 28: its
//        handler pauses 200 ms by design, and its data phase is covered by exchange_fuzzer);
//        37: connect (connection test, then identification); 38: the LED button; above: row % 39
//   flags bits 0-1: first template file: 498 bytes, 19970 bytes, empty, one byte too long
//         bit 2: second template file: 498 bytes or one byte too long
//         bit 3: Enroll And Store in RAM ran before
//         bit 4: the upload folder can be written
//         bit 5: the user chooses a file in the bitmap save dialog
//         bits 6-7: when the module's bytes run out: silence, vanished port, woken by a disconnect
#include <QDir>
#include <QString>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/KelvaneDlg.h"
#include "support/DialogHarness.h"
#include "support/FuzzInput.h"

namespace {

constexpr int ROW_VERIFY_DOWNLOADED = 29;
constexpr int ROW_CONNECT = COMMAND_LIST_ROWS;
constexpr int ROW_LED = COMMAND_LIST_ROWS + 1;
constexpr int IDC_TEMPLATE_PATH = 1039;
constexpr int IDC_TEMPLATE_PATH2 = 1043;
constexpr int IDC_PARAM = 1003;

std::string g_templateFiles[4];
std::string g_secondFiles[2];
std::string g_uploadFolder;
std::string g_downloadFolder;

void WriteFile(const std::string& path, std::size_t size, int seed)
{
    std::vector<char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 13 + static_cast<std::size_t>(seed));
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzdlg::Init();
    const std::string dir = fuzzdlg::ScratchDir();
    const std::size_t sizes[4] = {498, 19970, 0, TEMPLATE_BUF_SIZE + 1};
    for (int i = 0; i < 4; ++i) {
        g_templateFiles[i] = dir + "/first" + std::to_string(i) + ".fpt";
        WriteFile(g_templateFiles[i], sizes[i], i);
    }
    g_secondFiles[0] = dir + "/second0.fpt";
    WriteFile(g_secondFiles[0], 498, 7);
    g_secondFiles[1] = g_templateFiles[3];

    g_uploadFolder = dir + "/upload";
    QDir().mkpath(QString::fromStdString(g_uploadFolder));
    g_downloadFolder = dir + "/download";
    QDir().mkpath(QString::fromStdString(g_downloadFolder));
    WriteFile(g_downloadFolder + "/0001.fpt", 498, 1);
    WriteFile(g_downloadFolder + "/0002.fpt", 498, 2);
    WriteFile(g_downloadFolder + "/0003.fpt", TEMPLATE_BUF_SIZE + 1, 3);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    int row = in.Byte() % 39;
    const char* model = FUZZ_MODELS[in.Byte() % FUZZ_MODEL_COUNT];
    const int fingerTimeOut = in.Byte() % 4;
    const std::uint8_t flags = in.Byte();
    const std::uint16_t param = in.Word();
    const std::uint8_t listChoice = in.Byte();

    static constexpr FuzzPort::WhenEmpty kWhenEmpty[] = {
        FuzzPort::WhenEmpty::TimeOut, FuzzPort::WhenEmpty::HangUp, FuzzPort::WhenEmpty::Aborted,
        FuzzPort::WhenEmpty::TimeOut};
    fuzzdlg::StartInput(model, fingerTimeOut);
    fuzzdlg::Port().Load(in.Rest(), in.RestSize(), kWhenEmpty[flags >> 6]);
    CKelvaneDlg& dlg = fuzzdlg::Dlg();
    fuzzdlg::FuzzUserInterface& ui = fuzzdlg::Ui();

    if (row == ROW_CONNECT) {
        // Connect: the port is open; the module's answers decide the rest.
        if (!dlg.TestConnection() || !dlg.IdentifyDevice())
            dlg.OnDisconnect();
        fuzzdlg::RunUntilSettled();
        return 0;
    }
    if (row == ROW_LED) {
        dlg.OnLedButton();
        fuzzdlg::RunUntilSettled();
        return 0;
    }
    if (row == ROW_VERIFY_DOWNLOADED)
        row = ROW_VERIFY_DOWNLOADED - 1;

    dlg.Panel().SelectRow(row);
    dlg.OnSelChangeCommand();
    dlg.SetDlgItemText(IDC_PARAM, QString::number(param));
    dlg.Panel().SelectBaudParamRow(listChoice % 8 - 1);
    dlg.Panel().SelectOperationModeRow(listChoice % 3 - 1);
    switch (row) {
    case 35:
        dlg.SetDlgItemText(IDC_TEMPLATE_PATH, QString::fromStdString(
                                                  (flags & 16) ? g_uploadFolder : "/dev/null/none"));
        break;
    case 36:
        dlg.SetDlgItemText(IDC_TEMPLATE_PATH, QString::fromStdString(g_downloadFolder));
        break;
    default:
        dlg.SetDlgItemText(IDC_TEMPLATE_PATH, QString::fromStdString(g_templateFiles[flags & 3]));
        dlg.SetDlgItemText(IDC_TEMPLATE_PATH2,
                           QString::fromStdString(g_secondFiles[(flags >> 2) & 1]));
        break;
    }
    dlg.m_bRamEnrolled = (flags & 8) != 0;
    if (flags & 32)
        ui.savePath = QString::fromStdString(fuzzdlg::ScratchDir() + "/image.bmp");

    dlg.OnSend();
    fuzzdlg::RunUntilSettled();
    return 0;
}
