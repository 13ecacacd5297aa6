/*
 * Checks how SubRip time codes and the lines that hold them are read and written. A time code is
 * read by fixed character positions first and by its structure where that fails; if neither works,
 * the error names the field at which the fixed reading stopped. ParseSrtLine builds on this and
 * appends one record for a timing or plain line, and SrtOutputLine turns a record and its new
 * times back into a line. Records with a start of zero or less hold their whole line as text,
 * because they are written back as loaded.
 */
#include "core/SubRip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "tests/core/CaseName.h"

using testing::StrEq;
using testing::ThrowsMessage;

namespace {

struct TTimeRow {
    const char* Name;
    const char* Text;
    std::int32_t Ms;
};

// The fixed fields are the characters 0-1, 3-4, 6-7 and 9-11, and $A reads as 10. Fields may
// exceed 59: 99:99:99,999 is 356400000 + 5940000 + 99000 + 999 = 362439999. In the fixed reading a
// sign belongs to its own field, in the structural one to the whole time. So -0:00:01,000 gives
// 1000, while -0:00:01, which has no characters at 9-11, gives -1000.
const TTimeRow timeRows[] = {
    {"OneSecond", "00:00:01,000", 1000},
    {"AllFields", "01:02:03,456", 3723456},
    {"SeparatorsNotLookedAt", "00:00:01.000", 1000},
    {"ShortMillisCountAsWritten", "00:00:01,5", 1005},
    {"TwoDigitMillis", "00:00:01,50", 1050},
    {"NegativeHours", "-1:00:00,000", -3600000},
    {"LeadingBlankInHours", " 1:02:03,456", 3723456},
    {"TailIgnored", "00:00:01,000 X1:100", 1000},
    {"MinutesAtFaceValue", "00:60:00,000", 3600000},
    {"HexadecimalField", "$A:00:00,000", 36000000},
    {"LargestReadable", "99:99:99,999", 362439999},
    {"SmallestReadable", "-9:-9:-9,-99", -32949099},
    // The sign is looked at by the fixed positions first: "-0" is a field of 0.
    {"MinusZeroHoursByFixedPositions", "-0:00:01,000", 1000},
    // Where the fixed positions fail, the structure is read.
    {"OneDigitHours", "0:55:40,920", 3340920},
    {"OneDigitSeconds", "00:00:0,500", 500},
    {"OneDigitSecondsTwoDigitMillis", "00:00:2,00", 2000},
    {"NoMillis", "00:00:01", 1000},
    {"NoMillisOneDigitHours", "1:02:03", 3723000},
    {"AllOneDigit", "1:2:3,4", 3723004},
    {"DotBeforeMillis", "0:00:01.250", 1250},
    {"LeadingBlanksAndTabs", " \t0:00:01,000", 1000},
    {"MinusByStructure", "-0:00:01", -1000},
    {"MinusAfterBlank", " -1:00:00", -3600000},
    {"BlankThenAnything", "0:00:01,000 x:y", 1000},
    {"TabThenAnything", "00:00:01\tX1:100", 1000},
    {"StructureAtFaceValue", "99:99:9,999", 362439999 - 90000},
    {"BlankInsideMillisEndsThem", "00:00:01,0 0", 1000},
};

void PrintTo(const TTimeRow& row, std::ostream* os)
{
    *os << RowText(row.Text);
}

class TimeToMsReads : public testing::TestWithParam<TTimeRow> {};

TEST_P(TimeToMsReads, Milliseconds)
{
    EXPECT_EQ(TimeToMs(GetParam().Text), GetParam().Ms);
}

INSTANTIATE_TEST_SUITE_P(SubRip, TimeToMsReads, testing::ValuesIn(timeRows), TCaseName());

// A text that must be refused and its complete message. Both the single time codes and the whole
// lines use this type.
struct TRejected {
    const char* Name;
    const char* Text;
    const char* Message;
};

// Near misses of both readings keep the fixed reading's message.
const TRejected timeRejectedRows[] = {
    {"ThreeDigitHours", "100:00:00,000", "':0' is not a valid integer value"},
    {"ThreeDigitHoursGluedCounter", "100:00:05,000", "':0' is not a valid integer value"},
    {"ThreeDigitSeconds", "00:00:013,567", "',56' is not a valid integer value"},
    {"LetterAfterMillis", "0:00:1,000x", "'0:' is not a valid integer value"},
    {"FourDigitMillis", "0:00:01,0000", "'0:' is not a valid integer value"},
    {"SeparatorWithoutMillis", "0:00:01,", "'0:' is not a valid integer value"},
    {"ColonBeforeMillis", "0:00:01:000", "'0:' is not a valid integer value"},
    {"OnlyMinutesAndSeconds", "00:01.000", "'' is not a valid integer value"},
    {"MinusAfterColon", "0:-1:00", "'0:' is not a valid integer value"},
    {"PlusSign", "+0:00:01", "'' is not a valid integer value"},
    {"CarriageReturnAfter", "0:00:01,000\r", "'0:' is not a valid integer value"},
    {"Empty", "", "'' is not a valid integer value"},
    {"BlanksOnly", " \t", "' \t' is not a valid integer value"},
    {"FirstBadFieldNamed", "00:aa:bb,000", "'aa' is not a valid integer value"},
    // Next to the digits in ASCII, and a digit with its high bit set, at each end of a time code.
    {"SlashInLastDigit", "00:00:01,00/", "'00/' is not a valid integer value"},
    {"ColonInFirstDigit", ":0:00:01,000", "':0' is not a valid integer value"},
    {"HighBitDigit", "00:00:01,00\xB9", "'00\xB9' is not a valid integer value"},
};

void PrintTo(const TRejected& row, std::ostream* os)
{
    *os << RowText(row.Text);
}

class TimeToMsRejects : public testing::TestWithParam<TRejected> {};

TEST_P(TimeToMsRejects, NamingField)
{
    // GetParam is static in gtest, so the lambda needs no capture.
    EXPECT_THAT([] { TimeToMs(GetParam().Text); }, ThrowsMessage<TError>(StrEq(GetParam().Message)));
}

INSTANTIATE_TEST_SUITE_P(SubRip, TimeToMsRejects, testing::ValuesIn(timeRejectedRows), TCaseName());

struct TMsRow {
    const char* Name;
    // Has 64 bits because new times can leave the 32-bit range.
    std::int64_t Ms;
    const char* Text;
};

// Division and remainder cut toward zero, so in a negative time each non-zero field has its own
// minus: -1500 is -1 second and -500 milliseconds. Padding zeros go in front of the sign, which
// turns -1 into 0-1. Hours take more than two digits when they need them.
const TMsRow msRows[] = {
    {"Zero", 0, "00:00:00,000"},
    {"FiveMillis", 5, "00:00:00,005"},
    {"AllFields", 3723456, "01:02:03,456"},
    {"LastOfFirstMinute", 59999, "00:00:59,999"},
    {"LastOfFirstHour", 3599999, "00:59:59,999"},
    {"TenHours", 36000000, "10:00:00,000"},
    {"TwoDigitHoursMax", 359999999, "99:59:59,999"},
    {"ThreeDigitHours", 360000000, "100:00:00,000"},
    {"MaxInt", 2147483647, "596:31:23,647"},
    {"MinusOne", -1, "00:00:00,0-1"},
    {"MinusFifty", -50, "00:00:00,-50"},
    {"MinusSecondAndHalf", -1500, "00:00:-1,-500"},
    {"MinusOneHour", -3600000, "-1:00:00,000"},
    {"MinInt", -2147483647 - 1, "-596:-31:-23,-648"},
    // Values beyond 32 bits are written whole, not reduced modulo 2^32.
    {"BeyondMaxInt", 4319999988, "1199:59:59,988"},
    {"BelowMinInt", -2147483649, "-596:-31:-23,-649"},
    {"MaxInt64", 9223372036854775807, "2562047788015:12:55,807"},
    {"MinInt64", -9223372036854775807 - 1, "-2562047788015:-12:-55,-808"},
};

void PrintTo(const TMsRow& row, std::ostream* os)
{
    *os << row.Ms;
}

class MsToTimeWrites : public testing::TestWithParam<TMsRow> {};

TEST_P(MsToTimeWrites, TimeCode)
{
    EXPECT_EQ(MsToTime(GetParam().Ms), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(SubRip, MsToTimeWrites, testing::ValuesIn(msRows), TCaseName());

TEST(ReadTimeCode, TellsWhereAndHowItRead)
{
    struct TRow {
        const char* Text;
        // The index right after the time code. A fixed reading ends at 12 even if the text is
        // shorter: 00:00:01,5 has 10 characters, so End can lie beyond the text and needs a check
        // before the rest is cut off there. A structural reading ends after its last digit and
        // counts leading blanks, 2 + 7 = 9 in the fourth row.
        std::size_t End;
        bool ByStructure;
    };
    for (const TRow& row :
         {TRow{"00:00:01,000 X", 12, false}, TRow{"00:00:01,5", 12, false}, TRow{"0:00:01,000 X", 11, true},
          TRow{"  0:00:01 X", 9, true}, TRow{"00:00:1,5", 9, true}}) {
        SCOPED_TRACE(row.Text);
        const TTimeCode read = ReadTimeCode(row.Text);
        EXPECT_EQ(read.End, row.End);
        EXPECT_EQ(read.ByStructure, row.ByStructure);
    }
}

TEST(SubRip, TimeCodeReadsBackForTwoDigitHours)
{
    // The step of 9876543 changes hours, minutes, seconds and milliseconds together but passes
    // over the largest value, so 99:59:59,999 is checked by itself after the loop. One millisecond
    // more gives three-digit hours, which TimeToMs refuses.
    for (std::int32_t ms = 0; ms <= 359999999; ms += 9876543) {
        EXPECT_EQ(TimeToMs(MsToTime(ms)), ms) << MsToTime(ms);
    }
    EXPECT_EQ(TimeToMs(MsToTime(359999999)), 359999999);
}

// A line and the record it must give. For a line to be re-timed, Text is what follows the end time
// code; for others it is the whole line. ByStructure is how many of the line's time codes the list
// must count as read by structure, and stays 0 for a line that is not re-timed.
struct TParsed {
    const char* Name;
    // A std::string, because one row contains a NUL, which would end a C string early.
    std::string Line;
    std::int32_t Start;
    std::int32_t Stop;
    std::string Text;
    std::int64_t ByStructure = 0;
};

// In NoBlankBeforeArrowStartFallsBack the field 23x is no number, so the character before the
// arrow is dropped and 00:00:01,23 gives 1023. The literal with the NUL is split because the
// digits after it would otherwise join the octal escape, and its length of 31 is given so that the
// text behind the NUL is not lost.
const TParsed parsedRows[] = {
    {"Counter", "1", 0, 0, "1"},
    {"Blank", "", 0, 0, ""},
    {"Timing", "00:00:01,000 --> 00:00:02,000", 1000, 2000, ""},
    {"TailAfterEndKept", "00:00:01,000 --> 00:00:02,000 X1:100 X2:200", 1000, 2000, " X1:100 X2:200"},
    {"CarriageReturnKeptInTail", "00:00:01,000 --> 00:00:02,000\r", 1000, 2000, "\r"},
    // Without a blank before the arrow the start is all the text before it, unless that cannot be read.
    {"NoBlankBeforeArrow", "00:00:01,234--> 00:00:02,000", 1234, 2000, ""},
    {"NoBlankBeforeArrowShortMillis", "00:00:01,5--> 00:00:02,000", 1005, 2000, ""},
    {"NoBlankBeforeArrowStartFallsBack", "00:00:01,23x--> 00:00:02,000", 1023, 2000, ""},
    {"ArrowGluedBothSides", "00:00:01,000-->00:00:02,000", 1000, 2000, ""},
    {"NoBlankAfterArrow", "00:00:01,000 -->00:00:02,000", 1000, 2000, ""},
    {"LongerArrowGlued", "00:00:01,000 --->00:00:02,000", 1000, 2000, ""},
    {"TabsAroundArrow", "00:00:01,000\t-->\t00:00:02,000", 1000, 2000, ""},
    // Where the end reads by the fixed positions from the second character after the arrow, it is read there.
    {"CharacterAfterArrowSkipped", "00:00:01,000 -->q00:00:02,000", 1000, 2000, ""},
    {"MinusAfterArrowSkipped", "00:00:01,000 -->-00:00:02,000", 1000, 2000, ""},
    {"MisreadStartWithSkippedEnd", "00:00:01,234-->q00:00:02,000", 1234, 2000, ""},
    {"TwoBlanksAroundArrow", "00:00:01,000  -->  00:00:02,000", 1000, 2000, "", 1},
    {"OneDigitHoursBothEnds", "0:55:40,920 --> 0:55:44,760", 3340920, 3344760, "", 2},
    {"AdCueOneDigitSeconds", "00:00:0,500 --> 00:00:2,00", 500, 2000, "", 2},
    {"NoMillisBothEnds", "00:00:01 --> 00:00:04", 1000, 4000, "", 2},
    {"TwoDigitMillisEnd", "00:00:01,000 --> 00:00:02,50", 1000, 2050, "", 0},
    // The kept text starts right after the end time code as it was read.
    {"TailAfterStructuralEnd", "00:00:01,000 --> 0:00:02,000 X1:100", 1000, 2000, " X1:100", 1},
    {"TailAfterEndWithoutMillis", "00:00:01,000 --> 00:00:02\tX1:100", 1000, 2000, "\tX1:100", 1},
    {"TailAfterGluedEnd", "00:00:01,000-->00:00:02,000 X", 1000, 2000, " X"},
    // A line that is not re-timed is written back whole, so nothing of it counts as read by its structure.
    {"ZeroStartByStructureKeepsLine", "0:00:00 --> 0:00:05", 0, 5000, "0:00:00 --> 0:00:05", 0},
    {"NegativeStartByStructure", "-0:00:01 --> 00:00:02,000", -1000, 2000, "-0:00:01 --> 00:00:02,000", 0},
    {"ShortArrowIsPlain", "00:00:01,000 -> 00:00:02,000", 0, 0, "00:00:01,000 -> 00:00:02,000"},
    // A timing line that is not re-timed keeps itself whole, to be written back unchanged.
    {"ZeroStartKeepsLine", "00:00:00,000 --> 00:00:05,000", 0, 5000, "00:00:00,000 --> 00:00:05,000"},
    {"NegativeStartKeepsLine", "-1:00:00,000 --> 00:00:01,000 x", -3600000, 1000, "-1:00:00,000 --> 00:00:01,000 x"},
    {"TextBytesKept", "caf\xE9\t\r", 0, 0, "caf\xE9\t\r"},
    // The plain form with plain digits: separators are never looked at, NUL among them, and a field that holds
    // anything else reads as the integer text conversion reads it.
    {"PlainFormAnySeparators", "00;00;01.500 --> 00x00x02_000", 1500, 2000, ""},
    {"PlainFormNulSeparator",
     std::string("00:00:01\0"
                 "500 --> 00:00:02,000 X",
                 31),
     1500, 2000, " X"},
    {"BlankInDigitField", "00:00:01,000 --> 00:00: 2,000", 1000, 2000, ""},
    {"SignInDigitField", "00:00:01,+50 --> 00:00:02,000", 1050, 2000, ""},
    {"HexInDigitField", "00:00:01,$10 --> 00:00:02,000", 1016, 2000, ""},
    {"PlainFormLargest", "99:59:59,999 --> 99:99:99,999", 359999999, 362439999, ""},
};

void PrintTo(const TParsed& row, std::ostream* os)
{
    *os << RowText(row.Line);
}

class ParseSrtLineAccepts : public testing::TestWithParam<TParsed> {};

TEST_P(ParseSrtLineAccepts, AppendsRecord)
{
    TSubList subs;
    ParseSrtLine(GetParam().Line, subs);
    ASSERT_EQ(subs.Count(), 1);
    EXPECT_EQ(subs.Items(0).Start, GetParam().Start);
    EXPECT_EQ(subs.Items(0).Stop, GetParam().Stop);
    EXPECT_EQ(subs.Items(0).Text, GetParam().Text);
    EXPECT_EQ(subs.ReadByStructure().TimeCodes, GetParam().ByStructure);
    // SplitSrtTiming fails on a line without the arrow, so plain lines are left out. For the rest
    // it must give the same times as the record, also where the start is zero or negative.
    if (GetParam().Line.find("-->") != std::string::npos) {
        const TSrtTiming timing = SplitSrtTiming(GetParam().Line);
        EXPECT_EQ(timing.Start, GetParam().Start);
        EXPECT_EQ(timing.Stop, GetParam().Stop);
    }
}

INSTANTIATE_TEST_SUITE_P(SubRip, ParseSrtLineAccepts, testing::ValuesIn(parsedRows), TCaseName());

// The arrow alone makes a line a timing line, so Go --> there fails on its first field instead of
// being taken as plain text. ArrowAtLineEnd has a good start but an empty end, hence the empty
// quotes. Where both times are bad the start is named, because it is read first.
const TRejected lineRejectedRows[] = {
    {"ThreeDigitHours", "100:00:00,000 --> 100:00:01,000", "':0' is not a valid integer value"},
    // With neither reading of the whole end, the end from the second character after the arrow names its field.
    {"GluedEndUnreadable", "00:00:01,000-->0x:00:02,000", "'x:' is not a valid integer value"},
    {"StartUnreadableEitherWay", "0:00:1,0xx--> 00:00:02,000", "'0:' is not a valid integer value"},
    {"ArrowAtLineEnd", "00:00:01,000 -->", "'' is not a valid integer value"},
    {"OneCharacterBeforeArrow", "x-->", "'' is not a valid integer value"},
    {"ArrowOnly", "-->", "'' is not a valid integer value"},
    {"ArrowInText", "Go --> there", "'Go' is not a valid integer value"},
    {"BadEndAfterGoodStart", "00:00:01,000 --> 0x:00:02,000", "'0x' is not a valid integer value"},
    {"ColonInLastDigitOfEnd", "00:00:01,000 --> 00:00:02,00:", "'00:' is not a valid integer value"},
    {"StartReadBeforeEnd", "aa:00:01,000 --> bb:00:02,000", "'aa' is not a valid integer value"},
};

class ParseSrtLineRejects : public testing::TestWithParam<TRejected> {};

TEST_P(ParseSrtLineRejects, AppendsNothing)
{
    TSubList subs;
    // A record already present shows that a failing line neither adds to the list nor disturbs it.
    // BadEndAfterGoodStart matters most here: its start has been read when the end fails, and
    // still nothing may be appended.
    ParseSrtLine("kept", subs);
    EXPECT_THAT([&] { ParseSrtLine(GetParam().Text, subs); }, ThrowsMessage<TError>(StrEq(GetParam().Message)));
    ASSERT_EQ(subs.Count(), 1);
    EXPECT_EQ(subs.Items(0).Text, "kept");
}

INSTANTIATE_TEST_SUITE_P(SubRip, ParseSrtLineRejects, testing::ValuesIn(lineRejectedRows), TCaseName());

TEST(SplitSrtTiming, RejectsLineWithoutArrow)
{
    // ParseSrtLine takes this same text as a plain line, since the arrow is one dash short. The
    // split has no plain form to fall back on, so it fails and names the whole line.
    EXPECT_THAT([] { SplitSrtTiming("00:00:01,000 -> 00:00:02,000"); },
                ThrowsMessage<TError>(StrEq("'00:00:01,000 -> 00:00:02,000' is not a valid SubRip timing line")));
}

// Sub is the record as loaded, with its old times and text; NewStart and NewStop are the re-timed
// values, which may be negative or beyond 32 bits.
struct TOutputRow {
    const char* Name;
    TSub Sub;
    std::int64_t NewStart;
    std::int64_t NewStop;
    const char* Line;
};

// The loaded start decides, not the new one. A record with a start of 1000 gets its new times even
// when the new start is 0 or -1, whereas a loaded start of 0 or -3600000 gives back Text alone and
// leaves both new times unused. Text follows the end time with nothing in between, so a tail has
// to bring its own leading blank.
const TOutputRow outputRows[] = {
    {"Timing", {1000, 2000, ""}, 1500, 2500, "00:00:01,500 --> 00:00:02,500"},
    {"TimingKeepsTail", {1000, 2000, " X1:100"}, 1500, 2500, "00:00:01,500 --> 00:00:02,500 X1:100"},
    {"NewEndBeyondInt", {1000, 13000, ""}, 0, 4319999988, "00:00:00,000 --> 1199:59:59,988"},
    // Either new value outside 0 .. 99:59:59,999 leaves the fixed form.
    {"NewEndThreeDigitHours", {1000, 2000, " X"}, 359999999, 360000000, "99:59:59,999 --> 100:00:00,000 X"},
    {"NewStartNegative", {1000, 2000, ""}, -1, 5, "00:00:00,0-1 --> 00:00:00,005"},
    {"PlainText", {0, 0, "Hello"}, 1500, 2500, "Hello"},
    {"PlainEmpty", {0, 0, ""}, 1500, 2500, ""},
    {"NegativeStartWrittenAsLoaded",
     {-3600000, 1000, "-1:00:00,000 --> 00:00:01,000"},
     5,
     6,
     "-1:00:00,000 --> 00:00:01,000"},
};

void PrintTo(const TOutputRow& row, std::ostream* os)
{
    *os << "{" << row.Sub.Start << ", " << row.Sub.Stop << ", " << RowText(row.Sub.Text) << "} to " << row.NewStart
        << ", " << row.NewStop;
}

class SrtOutputLineWrites : public testing::TestWithParam<TOutputRow> {};

TEST_P(SrtOutputLineWrites, Line)
{
    EXPECT_EQ(SrtOutputLine(GetParam().Sub, GetParam().NewStart, GetParam().NewStop), GetParam().Line);
}

INSTANTIATE_TEST_SUITE_P(SubRip, SrtOutputLineWrites, testing::ValuesIn(outputRows), TCaseName());

} // namespace
