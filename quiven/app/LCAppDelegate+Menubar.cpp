// The application controller's menubar: its four menus in the title bar, what each item
// does, when each is enabled, and the small panels the menus open.

#include "LCAppDelegate.h"

#include "AppInfo.h"
#include "LCMainWindow.h"
#include "controls/ControlDrawing.h"
#include "controls/HVSegmentedControl.h"
#include "controls/LCMonochromeSlider.h"
#include "controls/LCToolbarButton.h"
#include "preferences/LCPreferencesController.h"
#include "records/LCRecordsViewController.h"
#include "theme/TBThemeFile.h"
#include "window/QVThemedPanel.h"
#include "window/QVWindowButton.h"
#include "window/QVWindowTitlebarView.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesTrack.h"
#include "varnel/HVFont.h"

#include <hollin/HVCustomMenubar.h>
#include <hollin/HVCustomMenubarMenuButton.h>
#include <hollin/HVMenuTableView.h>
#include <hollin/PFThemeFrameView.h>
#include <platform/NotificationCenter.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The menubar's row is 22 points high, centred in the 28-point title bar.
constexpr int kRowHeight = 22;
// One volume step of the menu keys, on the slider's 0...100.
constexpr int kVolumeStep = 10;

// The menu buttons' small pictures, drawn in black at 16 points (sharp at twice the density);
// the buttons tint them white when lit or dark.
QImage menuGlyph(int kind)
{
    // The image is 32 by 32 pixels with a device pixel ratio of 2, so it measures 16 by 16 points.
    // Everything drawn below uses point coordinates.
    const double dpr = 2;
    QImage image(QSize(16, 16) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // 0 is the application menu, 1 Controls, 2 View, and any other value, 3 in the menus built
    // here, gives the help glyph.
    switch (kind) {
    case 0: { // a record: the program's own mark
        QPainterPath disc;
        disc.addEllipse(QRectF(1.5, 1.5, 13, 13));
        QPainterPath hole;
        hole.addEllipse(QRectF(6.5, 6.5, 3, 3));
        p.drawPath(disc.subtracted(hole));
        break;
    }
    case 1: { // the transport: a play triangle
        QPainterPath triangle;
        triangle.moveTo(4, 2.5);
        triangle.lineTo(13.5, 8);
        triangle.lineTo(4, 13.5);
        triangle.closeSubpath();
        p.drawPath(triangle);
        break;
    }
    case 2: // the view modes: a grid of records
        // Four 5.5-point squares placed 6.5 points apart cover 2 to 7.5 and 8.5 to 14 on each
        // axis, leaving a 1-point gap between them.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                p.drawRoundedRect(QRectF(2 + col * 6.5, 2 + row * 6.5, 5.5, 5.5), 1, 1);
        break;
    default: { // help: a question mark in a ring
        p.setPen(QPen(Qt::black, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QFont font = QApplication::font();
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, 16, 16.5), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
    return image;
}

bool blackThemeShown()
{
    // True only while the loaded theme is the black one. The menubar and its buttons read this to
    // choose their dark look.
    return TBThemeFile::loadedThemeName() == TBNEXTBlackTheme2;
}

} // namespace

// Finds an item by its visible title, returning the first match, or null before buildMenubar has
// added it. Everything that enables, checks or lists items goes through this lookup, so each title
// must stay unique.
QAction *LCAppDelegate::menuItem(const QString &title) const
{
    for (QAction *item : m_menuItems) {
        if (item->text() == title)
            return item;
    }
    return nullptr;
}

// Builds the row in the title bar, then the menubar and its four menu buttons and their items. It
// then connects resizing and theme changes to relayout and restyling. The menubar is laid out once
// before load and again once the buttons exist. Its views window is made movable only after load,
// when it can first exist.
void LCAppDelegate::buildMenubar()
{
    QVWindowTitlebarView *title = m_mainWindow->titlebarView();
    m_menubarRow = new QWidget(title);
    m_menubarRow->setObjectName(QStringLiteral("menubarRow"));
    m_menubar = new HVCustomMenubar(2, 0, m_menubarRow);
    m_menubar->setDarkAppearance(&blackThemeShown);
    m_menubar->setMenuValidation([this] { validateMenuItems(); });
    // A press on the row's bare parts moves the window, as on the rest of the title bar.
    m_mainWindow->addMovableBackground(m_menubarRow);
    m_mainWindow->addMovableBackground(m_menubar);
    layoutMenubar();
    m_menubar->load();
    if (QWidget *views = m_menubar->menubarViewsWindow())
        m_mainWindow->addMovableBackground(views);

    // slot may be a member function or a lambda. Every item also goes into m_menuItems, which
    // menuItem, validateMenuItems and the shortcuts panel read.
    const auto item
        = [this](QMenu *menu, const QString &text, const QKeySequence &shortcut, auto slot) {
              auto *action = new QAction(text, menu);
              if (!shortcut.isEmpty())
                  action->setShortcut(shortcut);
              // Shown in the menu; the key itself reaches the item through the menubar (Ctrl keys)
              // or its normal handling (Space, F11), never through the shortcut map.
              action->setShortcutContext(Qt::WidgetShortcut);
              connect(action, &QAction::triggered, this, slot);
              menu->addAction(action);
              m_menuItems.append(action);
              return action;
          };
    // Each menu re-validates its items on aboutToShow, so what is enabled and checked is brought
    // up to date every time the menu opens.
    const auto menuButton = [this](const QString &title, int glyph) {
        auto *button = new HVCustomMenubarMenuButton;
        button->setObjectName(QStringLiteral("menu") + title);
        button->setText(title);
        button->setImage(menuGlyph(glyph));
        auto *menu = new QMenu(button);
        menu->setObjectName(QStringLiteral("menu") + title);
        connect(menu, &QMenu::aboutToShow, this, &LCAppDelegate::validateMenuItems);
        button->setMenu(menu);
        button->sizeToFit();
        m_menubar->addMenubarView(button);
        m_menuButtons.append(button);
        return menu;
    };

    // The second argument chooses the glyph drawn by menuGlyph: 0 application, 1 controls, 2 view,
    // 3 help.
    QMenu *app = menuButton(quiven::applicationDisplayName(), 0);
    item(app, QStringLiteral("About Quiven"), {}, &LCAppDelegate::showAboutPanel);
    app->addSeparator();
    item(app, QStringLiteral("Preferences\u2026"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
         &LCAppDelegate::showPreferences);
    app->addSeparator();
    item(app, QStringLiteral("Quit Quiven"), QKeySequence(Qt::CTRL | Qt::Key_Q),
         &LCAppDelegate::terminate);

    QMenu *controls = menuButton(QStringLiteral("Controls"), 1);
    item(controls, QStringLiteral("Play/Pause"), QKeySequence(Qt::Key_Space),
         &LCAppDelegate::playPause);
    item(controls, QStringLiteral("Next Track"), QKeySequence(Qt::CTRL | Qt::Key_Right),
         &LCAppDelegate::nextTrack);
    item(controls, QStringLiteral("Previous Track"), QKeySequence(Qt::CTRL | Qt::Key_Left),
         &LCAppDelegate::prevTrack);
    item(controls, QStringLiteral("Next Album"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right),
         &LCAppDelegate::nextAlbum);
    // The check mark set here reflects the state at build time. validateMenuItems refreshes it
    // whenever a menu opens.
    QAction *shuffleAlbumsItem = item(controls, QStringLiteral("Shuffle Albums"), {},
                                      [this] { setShuffleAlbums(!shuffleAlbums()); });
    shuffleAlbumsItem->setCheckable(true);
    shuffleAlbumsItem->setChecked(shuffleAlbums());
    controls->addSeparator();
    item(controls, QStringLiteral("Volume Up"), QKeySequence(Qt::CTRL | Qt::Key_Up),
         [this] { stepVolume(kVolumeStep); });
    item(controls, QStringLiteral("Volume Down"), QKeySequence(Qt::CTRL | Qt::Key_Down),
         [this] { stepVolume(-kVolumeStep); });

    QMenu *view = menuButton(QStringLiteral("View"), 2);
    // A QActionGroup is exclusive by default, so only one view mode can be checked at a time.
    auto *modes = new QActionGroup(view);
    const QString modeTitles[] = { QStringLiteral("Albums"), QStringLiteral("Artists"),
                                   QStringLiteral("Tracks"), QStringLiteral("Collections") };
    const Qt::Key modeKeys[] = { Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4 };
    // The index mode ties together the title, the Ctrl+1 to Ctrl+4 key and the value passed to
    // selectViewMode.
    for (int mode = 0; mode < 4; ++mode) {
        QAction *action = item(view, modeTitles[mode], QKeySequence(Qt::CTRL | modeKeys[mode]),
                               [this, mode] { selectViewMode(mode); });
        action->setCheckable(true);
        modes->addAction(action);
    }
    view->addSeparator();
    item(view, QStringLiteral("Shuffle"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] {
        if (m_recordsViewController)
            m_recordsViewController->shuffle();
    });
    view->addSeparator();
    auto *themes = new QActionGroup(view);
    const QString themeTitles[] = { QStringLiteral("White Theme"), QStringLiteral("Black Theme") };
    for (int i = 0; i < 2; ++i) {
        // Title i is paired with entry i of themeItemNames. validateMenuItems uses the same
        // pairing to decide which theme item to check.
        QAction *action = item(view, themeTitles[i], {}, [i] {
            TBThemeFile::setThemePref(LCPreferencesController::themeItemNames().at(i));
        });
        action->setCheckable(true);
        themes->addAction(action);
    }
    view->addSeparator();
    QAction *fullScreen = item(view, QStringLiteral("Full Screen"), QKeySequence(Qt::Key_F11),
                               &LCAppDelegate::toggleFullScreen);
    fullScreen->setCheckable(true);
    // F11 has no Ctrl: it takes the window's normal shortcut handling.
    auto *fullScreenKey = new QAction(m_mainWindow);
    fullScreenKey->setShortcut(QKeySequence(Qt::Key_F11));
    fullScreenKey->setShortcutContext(Qt::WindowShortcut);
    connect(fullScreenKey, &QAction::triggered, this, &LCAppDelegate::toggleFullScreen);
    m_mainWindow->addAction(fullScreenKey);

    QMenu *help = menuButton(QStringLiteral("Help"), 3);
    item(help, QStringLiteral("Keyboard Shortcuts"), {}, &LCAppDelegate::showKeyboardShortcuts);

    connect(m_mainWindow, &LCMainWindow::didResize, this, &LCAppDelegate::layoutMenubar);
    // m_menubar is the context, so this observer is removed when the menubar is destroyed.
    platform::NotificationCenter::defaultCenter().addObserver(
        QVThemeChanged_NotificationNameK, nullptr, m_menubar,
        [this](const platform::Notification &) { themeMenubar(); });
    // Styling comes before the final layout, then the items get their first enabled and checked
    // states.
    themeMenubar();
    layoutMenubar();
    validateMenuItems();
}

void LCAppDelegate::layoutMenubar()
{
    // The window can resize before buildMenubar has run, so both must exist before anything is
    // laid out.
    if (!m_menubar || !m_mainWindow)
        return;
    QVWindowTitlebarView *title = m_mainWindow->titlebarView();
    // The window buttons keep the right-hand end; the row has the rest, and is the menubar's
    // screen.
    int buttonsLeft = title->width();
    // Window buttons are counted from 0 until windowButton returns null. The leftmost button's x
    // marks where the row has to end.
    for (int i = 0; QVWindowButton *button = m_mainWindow->windowButton(i); ++i)
        buttonsLeft = std::min(buttonsLeft, button->x());
    // With a 28-point title bar this gives (28 - 22) / 2 = 3.
    const int top = (LCMainWindow::kTitlebarHeight - kRowHeight) / 2;
    m_menubarRow->setGeometry(0, top, std::max(0, buttonsLeft), kRowHeight);
    // The screen is never narrower than the menus need: in a narrow window the row clips the
    // last of them (they come back as it widens) instead of the menubar stacking them at the
    // right, over one another and for good.
    int screenWidth = m_menubarRow->width();
    // The rightmost edge of any menu view, in the views window's coordinates, plus the window's x,
    // is the width the menus need. For example, a 150-point row with views at x 2 reaching 260
    // gets a 262-point screen.
    if (QWidget *views = m_menubar->menubarViewsWindow()) {
        int needed = 0;
        for (QWidget *view : m_menubar->menubarViews())
            needed = std::max(needed, view->x() + view->width());
        if (needed > 0)
            screenWidth = std::max(screenWidth, views->x() + needed);
    }
    m_menubar->setCustomScreenSize(QRectF(0, 0, screenWidth, kRowHeight));
    m_menubar->setFrame();

    // The title is centred in what the menus leave.
    int menusRight = 0;
    // The menus' right edge is mapped into title bar coordinates, so it can be compared with the
    // title's own insets.
    for (QWidget *view : m_menubar->menubarViews()) {
        if (view->isVisible() || !view->isHidden())
            menusRight = std::max(menusRight, view->mapTo(title, QPoint(view->width(), 0)).x());
    }
    // For example, with an 800-point title bar and buttons starting at 730, the right inset is 70
    // + 12 = 82. The left inset is 0 when no menu view counted.
    const int gap = 12;
    title->setTitleInsets(menusRight > 0 ? menusRight + gap : 0,
                          title->width() - buttonsLeft + gap);
}

void LCAppDelegate::themeMenubar()
{
    const bool dark = blackThemeShown();
    // A theme without this colour falls back to black text.
    QColor text = TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR"));
    if (!text.isValid())
        text = Qt::black;
    for (HVCustomMenubarMenuButton *button : std::as_const(m_menuButtons)) {
        button->setDarkMode(dark);
        button->setTitleColor(text);
    }
}

void LCAppDelegate::validateMenuItems()
{
    // An item that is not built yet is skipped instead of being treated as an error.
    const auto set = [this](const QString &title, bool enabled) {
        if (QAction *item = menuItem(title))
            item->setEnabled(enabled);
    };
    const bool player = m_iTunes != nullptr;
    const auto &track = m_nowPlaying->nowPlayingTrack();
    const auto &album = m_nowPlaying->nowPlayingAlbum();
    // With nothing playing, Play starts the open or selected record or the last album.
    set(QStringLiteral("Play/Pause"),
        playingState() != quiven::LCNowPlaying::Stopped || m_libraryShown);
    set(QStringLiteral("Next Album"), album != nullptr);
    // This keeps the check mark in step with shuffle changes made outside the menu.
    if (QAction *item = menuItem(QStringLiteral("Shuffle Albums")))
        item->setChecked(shuffleAlbums());
    // Next stops the album's last track; previous has nothing before the first.
    set(QStringLiteral("Next Track"), track && album);
    // Previous is possible only when the playing track sits at index 1 or later in its album. With
    // tracks t0, t1 and t2, playing t1 enables it and playing t0 does not.
    bool hasPrevious = false;
    if (track && album) {
        const LCiTunesTrackList tracks = album->tracks();
        for (qsizetype i = 1; i < tracks.size(); ++i) {
            if (tracks.at(i) == track)
                hasPrevious = true;
        }
    }
    set(QStringLiteral("Previous Track"), hasPrevious);
    const int volume = m_volumeSlider ? m_volumeSlider->value() : 0;
    set(QStringLiteral("Volume Up"), player && volume < m_volumeSlider->maximum());
    set(QStringLiteral("Volume Down"), player && volume > m_volumeSlider->minimum());

    // -1 matches no mode, so without a records controller no mode item is checked.
    const int mode = m_recordsViewController ? m_recordsViewController->recordsViewMode() : -1;
    const QString modeTitles[] = { QStringLiteral("Albums"), QStringLiteral("Artists"),
                                   QStringLiteral("Tracks"), QStringLiteral("Collections") };
    for (int i = 0; i < 4; ++i) {
        if (QAction *item = menuItem(modeTitles[i])) {
            item->setEnabled(m_libraryShown);
            item->setChecked(m_libraryShown && mode == i);
        }
    }
    // The tracks list keeps its own order.
    set(QStringLiteral("Shuffle"), m_libraryShown && mode != LCRecordsViewController::Tracks);
    const QString shown = TBThemeFile::loadedThemeName();
    const QStringList &themeNames = LCPreferencesController::themeItemNames();
    const QString themeTitles[] = { QStringLiteral("White Theme"), QStringLiteral("Black Theme") };
    // The preference name is turned into its resource name before it is compared with the loaded
    // theme's name.
    for (int i = 0; i < 2; ++i) {
        if (QAction *item = menuItem(themeTitles[i]))
            item->setChecked(TBThemeFile::themeResourceNameFor(themeNames.at(i)) == shown);
    }
    if (QAction *item = menuItem(QStringLiteral("Full Screen")))
        item->setChecked(m_mainWindow && m_mainWindow->isFullScreen());
}

void LCAppDelegate::selectViewMode(int mode)
{
    // Only modes 0 to 3 exist, the same four the View menu offers.
    if (!m_recordsViewController || !m_viewModeTabs || mode < 0 || mode > 3)
        return;
    // As a click on the tab.
    m_viewModeTabs->setSelectedSegment(mode);
    m_recordsViewController->changeView(m_viewModeTabs);
}

void LCAppDelegate::stepVolume(int delta)
{
    if (!m_volumeSlider)
        return;
    // Through the slider, which tells the player and shows the new volume.
    m_volumeSlider->setValue(std::clamp(m_volumeSlider->value() + delta, m_volumeSlider->minimum(),
                                        m_volumeSlider->maximum()));
}

void LCAppDelegate::toggleFullScreen()
{
    if (!m_mainWindow)
        return;
    if (m_mainWindow->isFullScreen())
        m_mainWindow->showNormal();
    else
        m_mainWindow->showFullScreen();
}

HVOSPanel *LCAppDelegate::aboutPanel() const
{
    // Null until showAboutPanel first builds the panel.
    return m_aboutPanel;
}

HVOSPanel *LCAppDelegate::keyboardShortcutsPanel() const
{
    return m_shortcutsPanel;
}

void LCAppDelegate::showAboutPanel()
{
    // The panel is built on the first call and reused afterwards. Later calls only show it and
    // bring it to the front.
    if (!m_aboutPanel) {
        auto *panel = HVOSPanel::create<QVThemedPanel>();
        panel->setObjectName(QStringLiteral("aboutPanel"));
        panel->setWindowTitle(QStringLiteral("About Quiven"));
        auto *layout = new QVBoxLayout(panel);
        // The extra top margin keeps the contents below the theme's strip.
        layout->setContentsMargins(28, quiven::kThemeStripHeight + 18, 28, 24);
        layout->setSpacing(6);
        auto *icon = new QLabel;
        icon->setPixmap(QIcon(QStringLiteral(":/icons/quiven.svg")).pixmap(72, 72));
        icon->setAlignment(Qt::AlignCenter);
        auto *name = new QLabel(quiven::applicationDisplayName());
        name->setObjectName(QStringLiteral("aboutName"));
        // If the font cannot be made, the label keeps its default font.
        if (const auto bold = HVFont::makeFont(QStringLiteral("HelveticaNeue-Bold"), 17))
            name->setFont(*bold);
        name->setAlignment(Qt::AlignCenter);
        // The version line appears only when the application has a version set.
        const QString version = QCoreApplication::applicationVersion();
        auto *details = new QLabel(
            (version.isEmpty() ? QString() : QStringLiteral("Version %1\n").arg(version))
            + QStringLiteral("An album-centred music player for MPD"));
        details->setAlignment(Qt::AlignCenter);
        if (const auto font = HVFont::makeFont(QStringLiteral("HelveticaNeue"), 12))
            details->setFont(*font);
        layout->addWidget(icon);
        layout->addWidget(name);
        layout->addWidget(details);
        // An invalid theme colour leaves that label's existing text colour in place.
        const auto recolour = [name, details] {
            const QColor text = quiven::themeColor("WINDOW_TEXTCOLOR");
            const QColor subtext = quiven::themeColor("WINDOW_SUBTEXT_TEXTCOLOR");
            for (auto [label, color] :
                 { std::pair { name, text }, std::pair { details, subtext } }) {
                QPalette palette = label->palette();
                if (color.isValid())
                    palette.setColor(QPalette::WindowText, color);
                label->setPalette(palette);
            }
        };
        recolour();
        // The panel is the context, so this observer goes away together with the panel.
        platform::NotificationCenter::defaultCenter().addObserver(
            QVThemeChanged_NotificationNameK, nullptr, panel,
            [recolour](const platform::Notification &) { recolour(); });
        // The width is fixed at 300, and the height comes from what the layout asks for at that
        // width.
        panel->setFixedSize(300, panel->sizeHint().height());
        panel->centreOnScreen();
        m_aboutPanel = panel;
    }
    m_aboutPanel->show();
    m_aboutPanel->raise();
}

void LCAppDelegate::showKeyboardShortcuts()
{
    if (!m_shortcutsPanel) {
        auto *panel = HVOSPanel::create<QVThemedPanel>();
        panel->setObjectName(QStringLiteral("keyboardShortcutsPanel"));
        panel->setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(10, quiven::kThemeStripHeight + 6, 10, 8);
        auto *model = new QStandardItemModel(0, 2, panel);
        QList<QAction *> listed;
        // Only items with a shortcut are listed, in the order they were built. listed keeps the
        // same order as the model's rows, so a row index picks its action.
        for (QAction *item : std::as_const(m_menuItems)) {
            if (item->shortcut().isEmpty())
                continue;
            auto *command = new QStandardItem(item->text());
            auto *key = new QStandardItem(item->shortcut().toString(QKeySequence::NativeText));
            key->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            model->appendRow({ command, key });
            listed.append(item);
        }
        auto *table = new HVMenuTableView;
        table->setObjectName(QStringLiteral("keyboardShortcutsTable"));
        table->setModel(model);
        table->horizontalHeader()->hide();
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        table->setFrameShape(QFrame::NoFrame);
        table->setFocusPolicy(Qt::NoFocus);
        table->verticalHeader()->setDefaultSectionSize(24);
        if (const auto font = HVFont::makeFont(QStringLiteral("HelveticaNeue"), 13))
            table->setFont(*font);
        table->reloadData();
        // A tap on a row runs its command, where the command does something now.
        table->setTapTarget(this);
        // Items are validated just before the check, so a tap on a command that cannot run now
        // does nothing.
        table->setTapAction([this, listed](HVMenuTableView *tapped) {
            const int row = tapped->currentIndex().row();
            if (row < 0 || row >= listed.size())
                return;
            validateMenuItems();
            if (listed.at(row)->isEnabled())
                listed.at(row)->trigger();
        });
        const auto recolour = [table] {
            QPalette palette = table->palette();
            const QColor text = quiven::themeColor("WINDOW_TEXTCOLOR");
            const QColor background = quiven::themeColor("WINDOW_BACKGROUNDCOLOR");
            if (text.isValid())
                palette.setColor(QPalette::Text, text);
            if (background.isValid())
                palette.setColor(QPalette::Base, background);
            palette.setColor(QPalette::HighlightedText, Qt::white);
            table->setPalette(palette);
        };
        recolour();
        platform::NotificationCenter::defaultCenter().addObserver(
            QVThemeChanged_NotificationNameK, nullptr, panel,
            [recolour](const platform::Notification &) { recolour(); });
        layout->addWidget(table);
        // The 14 covers the 6- and 8-point margins, and each row is 24 points. The menubar built
        // here has 14 items with shortcuts, so the height is the strip plus 14 + 336 + 4.
        panel->resize(360, quiven::kThemeStripHeight + 14 + int(listed.size()) * 24 + 4);
        panel->centreOnScreen();
        m_shortcutsPanel = panel;
    }
    m_shortcutsPanel->show();
    m_shortcutsPanel->raise();
}
