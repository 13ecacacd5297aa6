// The ways the window speaks with the user: the two file dialogs, the boxes, the question about typed work and the
// progress dialog.
#pragma once

#include <optional>
#include <string>

#include "ui/FileDialog.h"

/// The answers to the question about typed work.
enum class TSaveAnswer { Save, Discard, Cancel };

/// The two rates of "Change frame rate...", as typed or picked: the rate the file was timed for and the video's.
struct TRateTexts {
    std::string From;
    std::string To;
};

/// Given to the window from outside: the real Qt dialogs in the program, a scripted fake in tests.
class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;

    /// Runs a file dialog from its stored name and entry; on confirmation stores the choice in it and gives true.
    virtual bool Execute(TFileDialog& dialog) = 0;
    /// The plain message box: the text unchanged, one "OK".
    virtual void ShowMessage(const std::string& text) = 0;
    /// The confirmation box with "&Yes" and "&No"; true only when "&Yes" was pressed.
    virtual bool Confirm(const std::string& question) = 0;
    /// The error box, showing the text as given (the window has applied the period rule).
    virtual void ShowError(const std::string& text) = 0;
    /// The warning box: the warning icon, the text as given, one "OK".
    virtual void ShowWarning(const std::string& text) = 0;
    /// The question about typed work with "&Save", "&Discard" and "Cancel"; without canSave "&Save" is not offered.
    /// Esc and the close box answer Cancel.
    virtual TSaveAnswer AskToSave(const std::string& question, bool canSave) = 0;
    /// "Shift by...": asks for one value, starting from text, with form shown in grey while the box is empty
    /// ("+hh:mm:ss,mmm or -hh:mm:ss,mmm"); the text confirmed, or none when cancelled.
    virtual std::optional<std::string> AskShift(const std::string& form, const std::string& text) = 0;
    /// "Change frame rate...": asks for the rate the file was timed for and the rate of the video, each picked from
    /// the standard rates or typed, starting from rates, the direction said in words; the two confirmed, or none when
    /// cancelled.
    virtual std::optional<TRateTexts> AskFrameRates(const TRateTexts& rates) = 0;
    /// The rate of a MicroDVD file's frames where the file does not state it: question names the file and why, the
    /// rate starts from text, picked from the standard rates or typed; the text confirmed, or none when cancelled.
    virtual std::optional<std::string> AskFrameRate(const std::string& question, const std::string& text) = 0;
    /// Shows the progress dialog, or brings it up to date: the stage, and the share done in percent (-1: not known).
    virtual void ShowProgress(const std::string& stage, int percent) = 0;
    /// Closes the progress dialog, if it is shown.
    virtual void CloseProgress() = 0;
    /// How long work runs, in milliseconds, before the progress dialog is shown.
    virtual int ProgressDelay() const = 0;
};
