// CPacketViews: the command packet's boxes (CMD, DAT, CKS and the whole packet in hex) and the
// response packet's (RCM, RET, DAT, CKS and the whole packet). The view holds their texts and
// shows them all in Refresh, which the window calls whenever it refreshes; the view's own steps
// refresh the whole window where they always have, so nothing is painted earlier or later.
// Dialog thread only.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class CDialogBase;
class QWidget;

class CPacketViews
{
public:
    struct CommandTexts
    {
        QString cmd, dat, cks, packet;
    };
    struct ResponseTexts
    {
        QString rcm, ret, dat, cks, packet;
    };

    // dialog: the window holding the boxes (found by their ids); refreshWindow: shows the texts
    // of every view of the window.
    CPacketViews(CDialogBase& dialog, std::function<void()> refreshWindow);

    // Ten bytes a line, each as two hex digits and two blanks; each following line starts with
    // "\r\n" and seven blanks.
    static QString HexDump(const std::uint8_t* bytes, int count);

    // packet: PACKET_BUF_SIZE bytes. The view cleared, then filled and the window repainted.
    void ShowCommandPacketOf(const std::uint8_t* packet);
    // The same without the repaint: the view cleared and filled, each time with the window's
    // refresh.
    void FillCommandView(const std::uint8_t* packet);
    void ShowCommandPacket(); // of WindowSession().packetBuf
    // Write Template's first data packet: the template number n as DAT, not the record. Shown
    // at the window's next refresh.
    void SetTemplateNumberAsDat(int n);
    void ClearCommandView();  // and the window refreshed
    void ClearResponseView(); // and the window refreshed
    // An answer's fields and its packet dumped (bytes of response), shown at the next refresh.
    void SetResponseFields(std::uint16_t rcm, std::uint16_t ret, std::uint16_t dat,
                           std::uint16_t cks);
    void SetResponsePacket(const std::uint8_t* response, int bytes);

    // Every box shows its text now.
    void Refresh();

    const CommandTexts& Command() const { return m_command; }
    const ResponseTexts& Response() const { return m_response; }

private:
    CDialogBase& m_dialog;
    std::function<void()> m_refreshWindow;
    CommandTexts m_command;
    ResponseTexts m_response;
    // The boxes, in the order of the texts above.
    std::array<QWidget*, 4> m_commandBoxes{};
    std::array<QWidget*, 5> m_responseBoxes{};
};
