// The small dialogs of "Shift by..." and "Change frame rate...", on Qt Widgets.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "ui/UserDialogs.h"

class QWidget;

/// "Shift by...": one box starting from text, form in grey while it is empty; the text on OK, none on Cancel.
std::optional<std::string> RunShiftDialog(QWidget* owner, const QString& title, const std::string& form,
                                          const std::string& text);

/// "Change frame rate...": two drop-downs of the standard rates that take a typed rate too, and the direction in words
/// below them ("The file was timed for 25 fps; the video runs at 23.976 fps."); OK only while both read as rates.
std::optional<TRateTexts> RunFrameRateDialog(QWidget* owner, const QString& title, const TRateTexts& rates);
