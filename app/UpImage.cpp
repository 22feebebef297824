// Up Image: the module captures a finger and sends its grey image in response data packets.
// The image is received on a worker of its own into g_ImageBuf; the result display offers to
// save it as a bitmap or PNG file and shows the file in the image viewer.
#include "app/UpImage.h"

#include "app/WindowSession.h"

#include <algorithm>

#include "app/KelvaneDlg.h"
#include "app/BmpDialog.h"
#include "files/PngFile.h"
#include "ops/Image.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"
#include "protocol/Session.h"
#include "res/ResourceIds.h"

std::uint8_t g_ImageBuf[IMAGE_BUF_SIZE];
int g_nImageWidth = 0;
int g_nImageHeight = 0;
int g_nImageReceived = 0;

namespace {

// The three models on which the image transfer cannot be cancelled.
bool UpImageCancellable()
{
    return WindowSession().strDeviceName != "KT41" && WindowSession().strDeviceName != "PLX340T" &&
           WindowSession().strDeviceName != "PLX290";
}

} // namespace

void CKelvaneDlg::OnUpImage()
{
    m_pConnection->EnableDisconnect(false);
    m_bCmdDone = false;
    // Waits for a previous worker, then records this one so that EndWorker ends it too.
    if (!StartWorkerThread(&CKelvaneDlg::UpImageThread)) {
        AfxMessageBox(LoadQString(IDS_CREATE_THREAD_FAILED), MB_ICONWARNING);
        OnDisconnect();
        return;
    }
    if (UpImageCancellable())
        m_btnFpCancel.EnableWindow(true);
    m_pResult->StartProgressClock();
}

void CKelvaneDlg::DisableFpCancel()
{
    m_btnFpCancel.EnableWindow(false);
}

// Worker thread. Owns WindowSession().packetBuf, g_ImageBuf and the image globals until its CommandDone is
// handled; texts for the result box go as Prompt messages.
unsigned CKelvaneDlg::UpImageThread(CKelvaneDlg* dlg)
{
    dlg->PostPrompt(LoadQString(IDS_INPUT_FINGER));
    dlg->m_wCurCmd = CMD_UP_IMAGE;
    bool aborted = false; // EndWorker is ending this worker: post nothing more
    const ops::Answer answer = ops::UpImageInto(
        WindowSession(), g_ImageBuf, IMAGE_BUF_SIZE,
        [dlg, &aborted](const ops::Answer& accepted) {
            if (dlg->IsWorkerAborted()) {
                aborted = true;
                return false;
            }
            // From here on the transfer cannot be cancelled.
            dlg->PostFpCancelOff();
            g_nImageReceived = 0;
            g_nImageWidth = accepted.wDat;
            g_nImageHeight = accepted.wDat2;
            return true;
        },
        [dlg, &aborted, packets = 0, perPacket = std::size_t(0)](std::size_t received,
                                                                std::size_t total) mutable {
            if (g_nImageReceived == 0 && !dlg->PostPrompt(LoadQString(IDS_UPLOADING_IMAGE)))
                aborted = true; // the next read is ended by EndWorker
            g_nImageReceived = static_cast<int>(received);
            // The bar counts packets; every packet but the last is as long as the first.
            if (perPacket == 0)
                perPacket = std::max<std::size_t>(received, 1);
            const int done = ++packets;
            const int all = static_cast<int>((total + perPacket - 1) / perPacket);
            dlg->CallOnDialogThread(
                [dlg, done, all] { dlg->Result().QueueProgress(done, all, IDS_IMAGE_PROGRESS); }, false);
        });
    if (aborted)
        return 0;
    // A refusal (the module's, or of an image that does not fit) is shown from WindowSession().packetBuf; a
    // command the module lacks fails the exchange and is recognised there too.
    const bool ok = answer.outcome == ops::Outcome::Done || answer.outcome == ops::Outcome::Refused;
    dlg->PostCommandDone(ok, answer.cancel);
    return 0;
}

// The Up Image case of ShowResult: the answer is in WindowSession().packetBuf, the image in g_ImageBuf.
void CKelvaneDlg::ShowUpImageResult()
{
    m_pResult->FlushTransferDisplay(); // the last packet's progress, as every step before it
    m_pResult->HideProgress();
    m_pConnection->EnableDisconnect(true);
    if (WindowSession().packetBuf[OFF_RET] != 0) {
        MessageBeep(MB_OK);
        m_pResult->SetText(LoadQString(IDS_RESULT_FAIL) +
                           QString::fromUtf8(GetErrorMessage(GetWord(WindowSession().packetBuf, OFF_RESP_DAT)).c_str()));
        m_pPanel->EnableFile1(false);
        return;
    }

    MessageBeep(MB_ICONWARNING);
    m_pResult->SetText(LoadQString(IDS_RECEIVE_IMAGE_SUCCESS));
    m_pPanel->EnableFirstPath(true);
    RefreshWindow();

    // Bitmap first, as it always was; a name ending in .png gets a PNG, any other a bitmap.
    const QString path = UserInterface().GetSaveFileName(LoadQString(IDS_BITMAP_FILE_FILTER) +
                                                         LoadQString(IDS_PNG_FILE_FILTER));
    if (path.isEmpty())
        return;
    const QByteArray localPath = path.toLocal8Bit();
    if (!WriteImageFile(localPath.constData(), g_ImageBuf, g_nImageWidth, g_nImageHeight)) {
        AfxMessageBox(LoadQString(IDS_SAVE_IMAGE_FAILED), MB_ICONERROR);
        return;
    }
    AfxMessageBox(LoadQString(IDS_SAVE_SUCCESS), MB_OK);
    CBmpDialog viewer(path);
    UserInterface().RunModal(viewer);
}
