/*
 * Keeps one process-wide list of panels in the order they were last shown, so the most recently
 * shown panel that is still visible can be found and closed. Showing a panel moves it to the end
 * of the list, and destroying it removes it.
 */
#include "OSWindow.h"

#include <QList>
#include <QPointer>

namespace {

// The panels in the order they were last shown.
QList<QPointer<HVOSPanel>> &shownPanels()
{
    static QList<QPointer<HVOSPanel>> panels;
    return panels;
}

} // namespace

OSWindow::OSWindow(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
}

OSWindow::~OSWindow() = default;

HVOSPanel::HVOSPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
}

HVOSPanel::~HVOSPanel()
{
    shownPanels().removeAll(this);
}

void HVOSPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    auto &panels = shownPanels();
    panels.removeAll(this);
    // Entries whose panel was destroyed read as null through QPointer and are dropped here.
    panels.removeAll(nullptr);
    panels.append(this);
}

HVOSPanel *HVOSPanel::frontPanel()
{
    const auto &panels = shownPanels();
    // Walks from the newest entry; hidden panels stay listed, so they are skipped rather than
    // ending the search.
    for (auto it = panels.crbegin(); it != panels.crend(); ++it) {
        if (*it && (*it)->isVisible())
            return *it;
    }
    return nullptr;
}

bool HVOSPanel::closeFrontPanel()
{
    HVOSPanel *panel = frontPanel();
    if (!panel)
        return false;
    panel->close();
    return true;
}
