// Fuzzes the result display: OnCommandDone and ShowResult on whatever packet stands in the
// window session's packet buffer, for every command code, with the model, the template size and
// the image size in force chosen by the fuzzer. When the display waits for a further answer of
// the same command, the worker it starts reads the rest of the input as the module's next
// answers.
//
// Input: code selector, raw code (2), flags, model, finger time-out, template size (2),
// image width (2), image height (2), length of the packet (2), the packet, then the bytes the
// module sends afterwards.
//   flags bits 0-1: 0 ShowResult(code) as the data-phase handlers call it; 1 OnCommandDone(true)
//                   with RCM set to code; 2 OnCommandDone(true) on the packet as it stands;
//                   3 OnCommandDone(false)
//   bit 2: the user chooses a file in the bitmap save dialog (else cancels)
//   bit 3: Enroll And Store in RAM ran before
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/KelvaneDlg.h"
#include "app/UpImage.h"
#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "protocol/Packet.h"
#include "support/DialogHarness.h"
#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzdlg::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t selector = in.Byte();
    const std::uint16_t code = FuzzCode(selector, in.Word());
    const std::uint8_t flags = in.Byte();
    const char* model = FUZZ_MODELS[in.Byte() % FUZZ_MODEL_COUNT];
    const int fingerTimeOut = in.Byte() % 4;
    const int templateSize = static_cast<int>(in.Word()) - 2;
    // The Up Image worker never leaves an image that does not fit g_ImageBuf.
    const int width = 1 + in.Word() % 1024;
    const int height = 1 + in.Word() % std::max<int>(1, static_cast<int>(IMAGE_BUF_SIZE) / width);
    const std::size_t packetBytes = std::min<std::size_t>(in.Word(), PACKET_BUF_SIZE);

    fuzzdlg::StartInput(model, fingerTimeOut);
    CKelvaneDlg& dlg = fuzzdlg::Dlg();

    // The handlers only ever leave a template size the buffers can hold.
    WindowSession().nTemplateSize = std::clamp(templateSize, 0, static_cast<int>(TEMPLATE_BUF_SIZE) - 2);
    g_nImageWidth = width;
    g_nImageHeight = height;
    g_nImageReceived = width * height;
    dlg.m_bRamEnrolled = (flags & 8) != 0;
    dlg.m_wCurCmd = code;
    // The command panel as the handler left it: SEND and the list off while the answer is shown.
    dlg.m_btnSend.EnableWindow(false);
    dlg.Panel().EnableCommandList(false);

    std::memset(WindowSession().packetBuf, 0, sizeof WindowSession().packetBuf);
    const std::size_t take = std::min(packetBytes, in.RestSize());
    std::memcpy(WindowSession().packetBuf, in.Rest(), take);
    FuzzInput rest(in.Rest() + take, in.RestSize() - take);
    fuzzdlg::Port().Load(rest.Rest(), rest.RestSize());

    if (flags & 4)
        fuzzdlg::Ui().savePath = QString::fromStdString(fuzzdlg::ScratchDir() + "/image.bmp");

    switch (flags & 3) {
    case 0:
        dlg.ShowResult(code);
        break;
    case 1:
        SetWord(WindowSession().packetBuf, OFF_CMD, code);
        dlg.OnCommandDone(true);
        break;
    case 2:
        dlg.OnCommandDone(true);
        break;
    case 3:
        dlg.OnCommandDone(false);
        break;
    }
    fuzzdlg::RunUntilSettled();
    return 0;
}
