#pragma once

#include <QLineEdit>

// An edit field that selects all its text when it gains focus, so that typing replaces it.
class PFEditTextField : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PFEditTextField)

public:
    explicit PFEditTextField(QWidget *parent = nullptr);
    ~PFEditTextField() override;

protected:
    void focusInEvent(QFocusEvent *event) override;
};
