// The small dialogs of "Shift by..." and "Change frame rate...", and the one that asks for a file's frame rate, on
// Qt Widgets.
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

/// The frame rate of a file that does not state it: the question, one drop-down of the standard rates that takes a
/// typed rate too, starting from text; OK only while it reads as a rate.
std::optional<std::string> RunRateDialog(QWidget* owner, const QString& title, const std::string& question,
                                         const std::string& text);
