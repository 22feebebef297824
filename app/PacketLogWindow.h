// The packet log window: every packet of the window's session as it happens (time since
// Connect in ms, direction, hex), with Save Log... and Clear. Non-modal, a child of the main
// dialog (Log... or Ctrl+L).
//
// The lines come from a PacketLogStore, which the exchange's threads fill; the window's model
// takes what is new on a timer while it is shown, and drops from its top the lines the store
// has dropped, so the view holds exactly the store's lines and stays as bounded as the store.
// One row a line: select rows and Ctrl+C copies them.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

class PacketLogStore;
class PacketLogModel;
class QListView;
class QPushButton;

class CPacketLogWindow : public QDialog
{
public:
    // The store must outlive the window.
    explicit CPacketLogWindow(PacketLogStore& store, QWidget* parent = nullptr);

    // Brings the view up to the store: new lines appended, dropped ones removed.
    void Refresh();
    // The lines shown, each ended by '\n' (what Save Log... writes).
    QString ShownText() const;

    void OnSaveLog();
    void OnClear();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    PacketLogStore& m_store;
    PacketLogModel* m_model = nullptr;
    QListView* m_pView = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pClear = nullptr;
    QTimer m_timer;
};
