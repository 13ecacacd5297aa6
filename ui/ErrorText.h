// The texts that the window's boxes show for a failure: the message by the period rule, and what the window adds.
#pragma once

#include <string>
#include <string_view>

#include "core/Error.h"

/// The message with a "." added when its last byte, taken unsigned, is above "." (0x2E):
/// "File not found" -> "File not found.", "List index out of bounds (0)" and "Stream write error." stay unchanged.
/// A very long quoted text is shortened first (ShortenQuoted), so that a huge line cannot freeze the box.
std::string ErrorBoxText(std::string_view message);

/// ErrorBoxText with what the window adds after the message, on a line of its own, when there is something to add:
/// ("File not found", "/subs/film.srt") -> "File not found.\n/subs/film.srt".
std::string ErrorBoxText(std::string_view message, std::string_view addition);

/// The error box's text for a failure: its message, and the system's reason after it where the message lacks it:
/// "Cannot create file /subs/film.srt.\nPermission denied."
std::string ErrorBoxText(const TError& failure);

/// What the error box adds to a failure to load fileName (a full name): the line of the file that failed,
/// "Line 3008 of film.srt.", or else the full name when the message does not hold it already.
std::string LoadFailureAddition(const TError& failure, const std::string& fileName);

/// A warning sentence as a box shows it, beginning with a capital letter: "the first value ..." -> "The first ...".
std::string Capitalized(std::string sentence);
