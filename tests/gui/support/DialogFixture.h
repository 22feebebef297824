// DialogFixture: a GoogleTest fixture with the main dialog open as a user sees it, offscreen.
//
// SetUp creates the QApplication (once), clears the settings (ForgetSettings), installs the
// string table of LocaleName() (English by default), a RecordingUserInterface, the protocol's
// message route and a trace recorder, puts the model parameters, the device name and the LED
// state back to their start values, and opens a CKelvaneDlg with Create() (OnInitDialog has run;
// the dialog is shown offscreen). TearDown closes it the way the close box does (OnDestroy:
// cancel, disconnect), deletes it and stops the simulated module.
//
//   class EnrollTest : public DialogFixture {};
//   TEST_F(EnrollTest, ...) {
//       ASSERT_TRUE(ConnectSimulator());          // KT06 on a pseudo-terminal, real CSerial
//       SelectCommand(3);                          // "Enroll", as the user picks it
//       TypeText(1003, "5");
//       Click(1009);                               // SEND
//       ASSERT_TRUE(WaitForCommandDone());
//       EXPECT_EQ(Dlg().Result().Text(), ...);
//   }
//
// Everything runs on the test's main thread, which is the dialog thread. Worker threads post to
// the dialog; their messages (and the prompts and beeps they ask for) are handled only while the
// test waits in WaitUntil / WaitForCommandDone, which process events.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

#include "RecordingUserInterface.h"
#include "app/KelvaneDlg.h"
#include "sim/SimulatedModule.h"

class DialogFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The language of the string table for this fixture ("en", "zh_CN").
    virtual QString LocaleName() const { return QStringLiteral("en"); }

    CKelvaneDlg& Dlg() { return *m_dlg; }
    RecordingUserInterface& Ui() { return *m_ui; }

    // --- The simulated module (owned by the fixture, not by the dialog) ---
    // Starts it on a pseudo-terminal with these options; false (with a test failure) when it
    // cannot start. Any module started before is stopped first.
    bool StartSimulator(const sim::ModuleOptions& options = {});
    // Starts the module if none runs, types its device path into the port box, presses Connect
    // and returns whether the dialog reports "Device was connected." (with the module done
    // serving the connect's commands).
    bool ConnectSimulator(const sim::ModuleOptions& options = {});
    sim::SimulatedModule& Sim(); // the module started above
    bool HasSimulator() const { return m_sim != nullptr; }

    // --- The user's actions; each fails the test when the control cannot be used ---
    // Clicks a button: nothing happens when it is disabled or hidden (returns false then).
    bool Click(int id);
    // Chooses a row of a list as the user does: selects it and sends the selection-change
    // notification. False when the list is disabled or hidden, or the row does not exist.
    bool ChooseListRow(int id, int row);
    bool SelectCommand(int row) { return ChooseListRow(1042, row); }
    // Replaces the text of an edit or of a list's edit field, as typing does.
    bool TypeText(int id, const QString& text);

    // --- What the user sees ---
    QString Text(int id) const;   // the control's text as the program set it ("\r\n" kept)
    bool IsEnabled(int id) const; // enabled, whether shown or not
    bool IsShown(int id) const;   // shown inside the dialog
    bool IsUsable(int id) const { return IsEnabled(id) && IsShown(id); }
    QString Title() const;

    // --- Waiting ---
    // Processes events until condition holds; false after timeoutMs.
    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
    // Waits until the running command has finished (m_bCmdDone) and its messages are handled.
    bool WaitForCommandDone(int timeoutMs = 10000);
    // Processes the events that are due now, and those posted while doing so.
    void ProcessEvents();

    // Trace lines written since SetUp ("Cmd=%d Result=%d, m_bCmdDone=%d\r\n").
    QStringList Traces() const;

private:
    std::unique_ptr<RecordingUserInterface> m_ui;
    std::unique_ptr<sim::SimulatedModule> m_sim;
    CKelvaneDlg* m_dlg = nullptr;
    mutable std::mutex m_traceMutex;
    QStringList m_traces;
};
