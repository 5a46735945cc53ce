#pragma once

#include "LCKeyHandling.h"

#include <hollin/PFBackgroundColorView.h>

// The root view of the browsing screens: it draws its background colour and turns keys into
// type-to-select, arrow navigation, closing the front pane (Escape) and play/pause (Space
// when nothing is typed). It takes keyboard focus.
class LCView final : public PFBackgroundColorView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCView)

public:
    // The characters the key handling knows arrows and escape by.
    static constexpr char16_t kUpArrow = 63232;
    static constexpr char16_t kDownArrow = 63233;
    static constexpr char16_t kLeftArrow = 63234;
    static constexpr char16_t kRightArrow = 63235;
    static constexpr char16_t kEscape = 27;
    static constexpr char16_t kSpace = 32;

    explicit LCView(QWidget *parent = nullptr);

    // The process-wide handlers every LCView uses unless it was given its own; the
    // controllers register themselves here (null to unregister).
    static void setSharedKeyHandlers(LCTypeToSelectKeyHandler *typeToSelect,
                                     LCApplicationKeyHandler *application);
    // Handlers for this view only (tests, or a screen of its own); null: the shared ones.
    void setKeyHandlers(LCTypeToSelectKeyHandler *typeToSelect,
                        LCApplicationKeyHandler *application);

    // The first character of a key as the key handling reads it: the arrow and escape
    // characters above for those keys, else the key's first typed character; 0 for a key
    // that types nothing (a lone modifier, a function key).
    [[nodiscard]] static char16_t firstCharacter(const QKeyEvent &event);

    // Handles the key; false when it is none of this view's business (the event then goes on
    // to the parent).
    bool keyDown(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    LCTypeToSelectKeyHandler *typeToSelectHandler() const;
    LCApplicationKeyHandler *applicationHandler() const;

    LCTypeToSelectKeyHandler *m_typeToSelect = nullptr;
    LCApplicationKeyHandler *m_application = nullptr;
};
