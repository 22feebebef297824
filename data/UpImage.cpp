// Up Image: the module captures a finger and sends its grey image in response data packets.
// The image is received on a worker of its own into g_ImageBuf; the result display offers to
// save it as a bitmap file and shows the file in the image viewer.
#include "data/UpImage.h"

#include <QMetaObject>

#include "app/KelvaneDlg.h"
#include "data/BmpDialog.h"
#include "data/BmpFile.h"
#include "data/LineDrain.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"

std::uint8_t g_ImageBuf[IMAGE_BUF_SIZE];
int g_nImageWidth = 0;
int g_nImageHeight = 0;
int g_nImageReceived = 0;

namespace {

// Rewrites the packet in g_PacketBuf as a refusal with "Invalid Parameter": the image does not
// fit, or a packet would run past it. Nothing more of it is stored, and what the module still
// sends of it is dropped so that the next command starts on an empty line.
void RefuseImage()
{
    SetWord(g_PacketBuf, OFF_RET, 1);
    SetWord(g_PacketBuf, OFF_RESP_DAT, RESULT_INVALID_PARAMETER);
    DiscardRefusedTransfer(ExchangePort());
}

// The three models on which the image transfer cannot be cancelled.
bool UpImageCancellable()
{
    return g_strDeviceName != "KT41" && g_strDeviceName != "PLX340T" &&
           g_strDeviceName != "PLX290";
}

} // namespace

void CKelvaneDlg::OnUpImage()
{
    m_btnDisconnect.EnableWindow(false);
    m_bCmdDone = false;
    // Waits for a previous worker, then records this one so that EndWorker ends it too.
    if (!StartWorkerThread(&CKelvaneDlg::UpImageThread)) {
        AfxMessageBox(LoadQString(177), MB_ICONWARNING);
        OnDisconnect();
        return;
    }
    if (UpImageCancellable())
        m_btnFpCancel.EnableWindow(true);
}

// Worker thread. Owns g_PacketBuf, g_ImageBuf and the image globals until its WM_COMMAND_DONE
// arrives; texts for the result box travel with WM_SHOW_PROMPT.
void CKelvaneDlg::DisableFpCancel()
{
    m_btnFpCancel.EnableWindow(false);
}

unsigned CKelvaneDlg::UpImageThread(CKelvaneDlg* dlg)
{
    auto finish = [dlg](bool ok) {
        dlg->PostCommandDone(ok);
        return 0u;
    };

    dlg->PostPrompt(LoadQString(113));
    InitPacket(CMD_UP_IMAGE, true);
    AddCheckSum(true);
    dlg->m_wCurCmd = CMD_UP_IMAGE;
    if (!SendCommand(CMD_UP_IMAGE))
        return finish(false);
    if (GetWord(g_PacketBuf, OFF_RET) != 0)
        return finish(true); // the answer carries the failure to the display
    if (dlg->IsWorkerAborted())
        return 0;

    // From here on the transfer cannot be cancelled.
    QMetaObject::invokeMethod(dlg, "DisableFpCancel", Qt::QueuedConnection);

    g_nImageReceived = 0;
    g_nImageWidth = GetWord(g_PacketBuf, OFF_RESP_DAT);
    g_nImageHeight = GetWord(g_PacketBuf, OFF_RESP_DAT2);
    const long total = static_cast<long>(g_nImageWidth) * g_nImageHeight;
    if (total <= 0 || total > static_cast<long>(IMAGE_BUF_SIZE)) {
        RefuseImage();
        return finish(true);
    }

    for (;;) {
        if (!ReceiveData(CMD_UP_IMAGE, 0))
            return finish(false);
        if (GetWord(g_PacketBuf, OFF_RET) != 0)
            return finish(true);
        const int len = GetWord(g_PacketBuf, OFF_LEN);
        const long bytes = static_cast<long>(len) - 2;
        if (len > g_nTemplatePacketLen + 2 || bytes < 0 || g_nImageReceived + bytes > total) {
            RefuseImage();
            return finish(true);
        }
        if (g_nImageReceived == 0 && !dlg->PostPrompt(LoadQString(178)))
            return 0;
        std::memcpy(g_ImageBuf + g_nImageReceived, g_PacketBuf + OFF_RESP_DAT,
                    static_cast<std::size_t>(bytes));
        g_nImageReceived += static_cast<int>(bytes);
        if (g_nImageReceived == total)
            return finish(true);
    }
}

// The Up Image case of ShowResult: the answer is in g_PacketBuf, the image in g_ImageBuf.
void CKelvaneDlg::ShowUpImageResult()
{
    m_btnDisconnect.EnableWindow(true);
    if (g_PacketBuf[OFF_RET] != 0) {
        MessageBeep(MB_OK);
        m_strResult = LoadQString(140) +
                      QString::fromUtf8(GetErrorMessage(GetWord(g_PacketBuf, OFF_RESP_DAT)).c_str());
        m_btnFile1.EnableWindow(false);
        return;
    }

    MessageBeep(MB_ICONWARNING);
    m_strResult = LoadQString(141);
    m_editTemplatePath.EnableWindow(true);
    UpdateData(false);

    const QString path = UserInterface().GetSaveFileName(LoadQString(142));
    if (path.isEmpty())
        return;
    const QByteArray localPath = path.toLocal8Bit();
    if (!WriteBmpFile(localPath.constData(), g_ImageBuf, g_nImageWidth, g_nImageHeight)) {
        AfxMessageBox(LoadQString(907), MB_ICONERROR);
        return;
    }
    AfxMessageBox(LoadQString(143), MB_OK);
    CBmpDialog viewer(path);
    UserInterface().RunModal(viewer);
}
