// How both programs meet signals: the one place that sets what each signal does.
#pragma once

#include <csignal>
#include <string>

/// The signals that end a program as they always would, once the watched temporary files are removed.
inline constexpr int EndingSignals[] = {SIGHUP, SIGINT, SIGTERM};

/// The program whose signals are set.
enum class TProgram { Window, BatchTool };

/// Sets the signals of program at its start. SIGINT, SIGTERM and SIGHUP remove the watched temporary files and then
/// end the process with the signal's usual status; SIGXFSZ is ignored, so that a file size limit (ulimit -f) fails
/// the write with "Stream write error". SIGPIPE is ignored by the window, where a pipe whose reader leaves during a
/// Save is a failed write, not the end of the window and its edits; the batch tool ends on it as a filter does
/// (`| head`), its temporary files removed like the others. Only a signal still at its default is changed, so an
/// ignored SIGHUP (nohup) stays ignored.
void SetSignalPolicy(TProgram program);

/// The part of the policy that a save needs in any program: SIGINT, SIGTERM and SIGHUP remove the temporary files
/// and SIGXFSZ is ignored, each while still at its default. The save sets it itself, so that a program that never
/// called SetSignalPolicy still leaves no temporary file behind.
void TakeOverEndingSignals();

/// From now on SIGBUS, which reading a mapped file's bytes raises once another program has cut the file short, gives
/// those bytes as zeros and notes the loss in the mapping (CoverLostBytes, TMappedFile::LostBytes), so that the job
/// of that file alone fails; a SIGBUS from anywhere else removes the watched temporary files and ends the process as
/// it would. Mapping a file sets it.
void TakeOverLostBytes();
