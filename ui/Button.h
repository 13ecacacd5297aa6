// A push button that is never a default button, yet answers Enter like Space when it has the focus.
#pragma once

#include <QPushButton>

/// Enter, Return and Space press the focused button; no other key presses any button.
class TButton : public QPushButton {
    Q_OBJECT
public:
    TButton(const QString& caption, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
