// The two subtitle formats: MicroDVD (".sub", frame numbers) and SubRip (".srt", time codes).
#pragma once

enum class TFormat { MicroDvd, SubRip };
