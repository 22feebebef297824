/*
 * Implements the fixture's setup and teardown, its control of the simulated module, the user's
 * actions and the waits. Each action looks its control up by id with GetDlgItem. A control of the
 * wrong kind adds a test failure, while a disabled or hidden one just returns false. Nothing that
 * the worker threads post is seen until a wait runs ProcessEvents, which WaitUntil calls in a loop
 * with 2 ms sleeps. Trace lines are appended and read under the same mutex.
 */
#include "DialogFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>

#include <stdexcept>

#include "GuiTestApp.h"
#include "platform/StringTable.h"
#include "platform/Trace.h"
#include "platform/UserInterface.h"
#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "protocol/Report.h"

void DialogFixture::SetUp()
{
    // This must come first, so that the QApplication exists and XDG_CONFIG_HOME points at the
    // temporary folder before ForgetSettings opens QSettings.
    GuiTestApp();
    ForgetSettings();
    UseLanguage(LocaleName());
    // Created before the dialog: its constructor registers it, so any message box that Create or
    // OnInitDialog asks for is recorded rather than shown.
    m_ui = std::make_unique<RecordingUserInterface>();
    InstallProtocolReporter();
    SetTraceRecorder([this](const QString& line) {
        std::lock_guard<std::mutex> lock(m_traceMutex);
        m_traces << line;
    });

    // These globals outlive each dialog, so without this reset a test would inherit the previous
    // test's device name, template sizes and LED state.
    WindowSession().strDeviceName.clear();
    WindowSession().nTemplateSize = 496;
    WindowSession().nTemplatePacketLen = 498;
    WindowSession().nMaxTemplateNo = 3000;
    g_bLedTurnOn = true;
    g_nLedPatternIndex = 0;

    m_dlg = new CKelvaneDlg;
    m_dlg->Create();
    // Handles what Create posted before the test's first action looks at the dialog.
    ProcessEvents();
}

void DialogFixture::TearDown()
{
    if (m_dlg) {
        // Messages posted while the dialog closes are processed before the delete, while the
        // object they target still exists.
        m_dlg->EndDialog(IDCANCEL);
        ProcessEvents();
        delete m_dlg;
        m_dlg = nullptr;
    }
    // The module is stopped only after the dialog is deleted.
    if (m_sim) {
        m_sim->Stop();
        m_sim.reset();
    }
    // The hooks are removed before m_ui is reset, which unregisters the recording user interface.
    SetTraceRecorder(nullptr);
    SetMessageReporter(nullptr);
    ResumePrompts();
    m_ui.reset();
}

bool DialogFixture::StartSimulator(const sim::ModuleOptions& options)
{
    // The old module is stopped before the unique_ptr replaces and destroys it.
    if (m_sim)
        m_sim->Stop();
    m_sim = std::make_unique<sim::SimulatedModule>(options);
    std::string error;
    if (!m_sim->Start(&error)) {
        ADD_FAILURE() << "the simulated module does not start: " << error;
        // Cleared, so HasSimulator() is false and Sim() throws instead of returning a module that
        // never started.
        m_sim.reset();
        return false;
    }
    return true;
}

bool DialogFixture::ConnectSimulator(const sim::ModuleOptions& options)
{
    // options apply only when no module runs yet; a module started earlier keeps its own options.
    if (!m_sim && !StartSimulator(options))
        return false;
    if (!TypeText(1040, QString::fromStdString(m_sim->SlavePath())) || !Click(1000))
        return false;
    // A baud search goes on after Connect has returned.
    WaitUntil([this] { return !m_dlg->Connection().IsConnecting(); });
    // The dialog is connected once it has read the module's last answer; the module counts that
    // command as served a moment later. A test that notes CommandsServed() next must not see
    // the connect's own command finish.
    return m_dlg->Result().Text() == LoadQString(103) && m_sim->WaitUntilIdle(10000);
}

sim::SimulatedModule& DialogFixture::Sim()
{
    if (!m_sim)
        throw std::logic_error("no simulated module: call StartSimulator or ConnectSimulator");
    return *m_sim;
}

bool DialogFixture::Click(int id)
{
    auto* button = qobject_cast<QAbstractButton*>(m_dlg->GetDlgItem(id));
    if (!button) {
        ADD_FAILURE() << "control " << id << " is not a button";
        return false;
    }
    // A disabled or hidden button is not clicked and gives no test failure, so tests can check
    // that SEND is refused.
    if (!IsUsable(id))
        return false;
    button->click();
    return true;
}

bool DialogFixture::ChooseListRow(int id, int row)
{
    auto* combo = qobject_cast<QComboBox*>(m_dlg->GetDlgItem(id));
    if (!combo) {
        ADD_FAILURE() << "control " << id << " is not a list";
        return false;
    }
    if (!IsUsable(id) || row < 0 || row >= combo->count())
        return false;
    combo->setCurrentIndex(row);
    // setCurrentIndex alone does not emit activated, which only a user's choice sends. It is
    // emitted by hand, and also when row was already current, where setCurrentIndex changes
    // nothing.
    emit combo->activated(row);
    return true;
}

bool DialogFixture::TypeText(int id, const QString& text)
{
    QWidget* widget = m_dlg->GetDlgItem(id);
    // An editable list gets its edit text set. A list that is not editable falls through to the
    // line-edit cast, fails it and is reported as taking no typing.
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->isEditable()) {
        if (!IsUsable(id))
            return false;
        combo->setEditText(text);
        return true;
    }
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (!edit) {
        ADD_FAILURE() << "control " << id << " takes no typing";
        return false;
    }
    if (!IsUsable(id) || edit->isReadOnly())
        return false;
    edit->setText(text);
    return true;
}

QString DialogFixture::Text(int id) const
{
    return m_dlg->GetDlgItemText(id);
}

bool DialogFixture::IsEnabled(int id) const
{
    QWidget* widget = m_dlg->GetDlgItem(id);
    return widget && widget->isEnabled();
}

bool DialogFixture::IsShown(int id) const
{
    QWidget* widget = m_dlg->GetDlgItem(id);
    // Relative to the dialog, so a control under a hidden parent counts as hidden even though the
    // dialog itself is offscreen.
    return widget && widget->isVisibleTo(m_dlg);
}

QString DialogFixture::Title() const
{
    return m_dlg->GetWindowText();
}

bool DialogFixture::WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // The condition is checked after processing and before the time-out test, so it is checked
        // at least once even with timeoutMs 0. Settle's always-false condition makes this loop run
        // the full time.
        ProcessEvents();
        if (condition())
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
}

bool DialogFixture::WaitForCommandDone(int timeoutMs)
{
    const bool done = WaitUntil([this] { return m_dlg->m_bCmdDone.load(); }, timeoutMs);
    // One more pass handles messages that were posted just before the flag was seen.
    ProcessEvents();
    return done;
}

void DialogFixture::ProcessEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QStringList DialogFixture::Traces() const
{
    std::lock_guard<std::mutex> lock(m_traceMutex);
    return m_traces;
}
