#include "platform/DialogBase.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetricsF>

#include "platform/UserInterface.h"
#include "platform/WidgetText.h"

QString ControlName(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

CDialogBase::CDialogBase(QWidget* parent) : QDialog(parent) {}

CDialogBase::~CDialogBase() = default;

void CDialogBase::InitDialogOnce()
{
    if (m_initialized)
        return;
    m_initialized = true;
    FitTemplateToFont();
    OnInitDialog();
}

void CDialogBase::FitTemplateToFont()
{
    // Dialog base units of the font: the average width of the Latin letters and the line
    // height. The form's pixel geometry was converted from dialog units with 6 x 13.
    constexpr double kFormBaseX = 6.0;
    constexpr double kFormBaseY = 13.0;
    const QFontMetricsF metrics(font());
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const double fx = metrics.horizontalAdvance(letters) / letters.size() / kFormBaseX;
    const double fy = metrics.height() / kFormBaseY;
    auto scaled = [fx, fy](const QRect& r) {
        const int left = qRound(r.left() * fx);
        const int top = qRound(r.top() * fy);
        return QRect(left, top, qRound((r.left() + r.width()) * fx) - left,
                     qRound((r.top() + r.height()) * fy) - top);
    };
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            child->setGeometry(scaled(child->geometry()));
    }
    setFixedSize(qRound(width() * fx), qRound(height() * fy));
}

int CDialogBase::DoModal()
{
    InitDialogOnce();
    const int result = UserInterface().RunModal(*this);
    // The modal loop may end without done() (a test's interface returns at once).
    RunDestroyOnce();
    return result;
}

bool CDialogBase::Create()
{
    InitDialogOnce();
    show();
    return true;
}

void CDialogBase::EndDialog(int result)
{
    done(result);
}

void CDialogBase::done(int result)
{
    RunDestroyOnce();
    QDialog::done(result);
}

void CDialogBase::reject()
{
    // The close box comes here too (QDialog::closeEvent), and ignores the close when the
    // dialog stays visible.
    if (!CanClose())
        return;
    QDialog::reject(); // ends in done(), which runs OnDestroy
}

void CDialogBase::closeEvent(QCloseEvent* e)
{
    QDialog::closeEvent(e); // a visible dialog is rejected, which runs OnDestroy
    if (e->isAccepted())
        RunDestroyOnce();
}

void CDialogBase::RunDestroyOnce()
{
    if (m_destroyed || !m_initialized)
        return;
    m_destroyed = true;
    OnDestroy();
}

QWidget* CDialogBase::GetDlgItem(int id) const
{
    return findChild<QWidget*>(ControlName(id));
}

void CDialogBase::SetDlgItemText(int id, const QString& text)
{
    kelvane::SetWidgetText(GetDlgItem(id), text);
}

QString CDialogBase::GetDlgItemText(int id) const
{
    return kelvane::WidgetText(GetDlgItem(id));
}

void CDialogBase::EnableDlgItem(int id, bool enable)
{
    if (QWidget* widget = GetDlgItem(id))
        widget->setEnabled(enable);
}

void CDialogBase::SetWindowText(const QString& title)
{
    setWindowTitle(title);
}

QString CDialogBase::GetWindowText() const
{
    return windowTitle();
}

void CDialogBase::Invalidate()
{
    update();
    if (!m_repaintDeferred)
        repaint();
}

bool CDialogBase::OnInitDialog()
{
    return true;
}

void CDialogBase::OnDestroy() {}

void CDialogBase::ConnectClicked(int id, std::function<void()> handler)
{
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
        connect(button, &QAbstractButton::clicked, this, [handler] { handler(); });
}

void CDialogBase::ConnectSelChange(int id, std::function<void()> handler)
{
    // activated, not currentIndexChanged: only the user's choice runs the handler, as a
    // selection set by the program sends no notification.
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id)))
        connect(combo, &QComboBox::activated, this, [handler](int) { handler(); });
}
