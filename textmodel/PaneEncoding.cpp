#include "textmodel/PaneEncoding.h"

#include <algorithm>
#include <deque>

#include "textmodel/CodePage.h"
#include "files/LineBreaks.h"
#include "textmodel/Utf8.h"

namespace {

/// The lines of bytes as they are shown in a code page; decoded lines are kept alive in storage.
std::vector<std::string_view> ShownPieces(const std::vector<std::string_view>& pieces, const std::string& codePage,
                                          std::deque<std::string>& storage)
{
    std::vector<std::string_view> shown;
    shown.reserve(pieces.size());
    for (std::string_view piece : pieces) {
        if (IsValidUtf8(piece)) {
            shown.push_back(piece);
        } else {
            storage.push_back(DecodeCodePage(piece, codePage));
            shown.push_back(storage.back());
        }
    }
    return shown;
}

/// The common lines of a[aFrom, aTo) and b[bFrom, bTo) on a shortest edit path (Myers), as pairs in order;
/// none when more than MaxDiffSteps lines differ.
std::vector<std::pair<int, int>> CommonLines(const std::vector<std::string_view>& a, int aFrom, int aTo,
                                             const std::vector<std::string_view>& b, int bFrom, int bTo)
{
    const int n = aTo - aFrom;
    const int m = bTo - bFrom;
    const int most = std::min(n + m, MaxDiffSteps);
    // v[k + most] is the furthest x on diagonal k; trace[d] keeps diagonals -d .. d as they were before step d.
    std::vector<int> v(2 * most + 3, 0);
    std::vector<std::vector<int>> trace;
    const auto follow = [&](int x, int y) {
        while (x < n && y < m && a[aFrom + x] == b[bFrom + y]) {
            ++x;
            ++y;
        }
        return x;
    };
    int found = -1;
    for (int d = 0; d <= most && found < 0; ++d) {
        trace.emplace_back(v.begin() + (most - d + 1), v.begin() + (most + d + 2));
        for (int k = -d; k <= d; k += 2) {
            int x;
            if (d == 0)
                x = 0;
            else if (k == -d || (k != d && v[k - 1 + most + 1] < v[k + 1 + most + 1]))
                x = v[k + 1 + most + 1];
            else
                x = v[k - 1 + most + 1] + 1;
            x = follow(x, x - k);
            v[k + most + 1] = x;
            if (x >= n && x - k >= m) {
                found = d;
                break;
            }
        }
    }
    std::vector<std::pair<int, int>> common;
    if (found < 0)
        return common;
    int x = n;
    int y = m;
    for (int d = found; d > 0; --d) {
        const std::vector<int>& before = trace[d];
        const auto at = [&](int k) { return before[k + d]; };
        const int k = x - y;
        const int prevK = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
        const int prevX = at(prevK);
        const int prevY = prevX - prevK;
        // The diagonal stretch after the step from (prevX, prevY) is made of common lines.
        const int stepX = prevK == k + 1 ? prevX : prevX + 1;
        while (x > stepX && y > stepX - k) {
            --x;
            --y;
            common.emplace_back(aFrom + x, bFrom + y);
        }
        x = prevX;
        y = prevY;
    }
    while (x > 0 && y > 0) {
        --x;
        --y;
        common.emplace_back(aFrom + x, bFrom + y);
    }
    std::reverse(common.begin(), common.end());
    return common;
}

/// The bytes of a typed or changed line that stands in place of the line replaced (null for an added line): a line
/// that replaces non-ASCII UTF-8, or holds only ASCII, stays as typed; any other is encoded in the code page, failing
/// with the line's number from 1 where a character cannot be stored.
std::string TypedLineBytes(std::string_view line, const std::string_view* replaced, const std::string& codePage,
                           int number)
{
    const bool wasUtf8 = replaced && !IsAscii(*replaced) && IsValidUtf8(*replaced);
    if (wasUtf8 || IsAscii(line))
        return std::string(line);
    return EncodeCodePage(line, codePage, number);
}

/// A line of bytes as shown in a code page: as it is when it is valid UTF-8.
void AppendShown(std::string& shown, std::string_view line, const std::string& codePage)
{
    if (IsValidUtf8(line))
        shown.append(line);
    else
        shown.append(DecodeCodePage(line, codePage));
}

} // namespace

TTextKind TextKindOf(const TTextForm& form, std::string_view text)
{
    if (form.Encoding != TTextEncoding::EightBit)
        return TTextKind::Utf16;
    if (form.Mark)
        return TTextKind::Utf8;
    if (IsAscii(text))
        return TTextKind::Ascii;
    return IsValidUtf8(text) ? TTextKind::Utf8 : TTextKind::CodePage;
}

std::string FixedEncodingEntry(TTextKind kind)
{
    switch (kind) {
    case TTextKind::Utf16:
        return "UTF-16";
    case TTextKind::Utf8:
        return "UTF-8";
    case TTextKind::Ascii:
        return "ASCII (typed text as UTF-8)";
    case TTextKind::CodePage:
        break;
    }
    return {};
}

std::vector<std::string_view> LinePieces(std::string_view text)
{
    std::vector<std::string_view> pieces;
    TLineBreaks breaks(text);
    std::size_t start = 0;
    for (;;) {
        const TLineEnd end = breaks.After(start);
        if (end.End == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end.End - start));
        start = end.Next;
    }
}

std::string ShownText(std::string_view bytes, const std::string& codePage)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string shown;
    shown.reserve(bytes.size() + bytes.size() / 2);
    TLineBreaks breaks(bytes);
    std::size_t start = 0;
    for (;;) {
        const TLineEnd end = breaks.After(start);
        const std::size_t stop = end.End == std::string_view::npos ? bytes.size() : end.End;
        const std::string_view line = bytes.substr(start, stop - start);
        if (IsValidUtf8(line))
            shown.append(line);
        else
            shown.append(DecodeCodePage(line, codePage));
        if (end.End == std::string_view::npos)
            return shown;
        shown.append(bytes.substr(end.End, end.Next - end.End));
        start = end.Next;
    }
}

TLineAlignment AlignLines(const std::vector<std::string_view>& shown, const std::vector<std::string_view>& typed)
{
    const int n = static_cast<int>(shown.size());
    const int m = static_cast<int>(typed.size());
    int head = 0;
    while (head < n && head < m && shown[head] == typed[head])
        ++head;
    int tail = 0;
    while (tail < n - head && tail < m - head && shown[n - 1 - tail] == typed[m - 1 - tail])
        ++tail;
    std::vector<std::pair<int, int>> common;
    for (int i = 0; i < head; ++i)
        common.emplace_back(i, i);
    for (const auto& pair : CommonLines(shown, head, n - tail, typed, head, m - tail))
        common.push_back(pair);
    for (int i = tail; i > 0; --i)
        common.emplace_back(n - i, m - i);
    // A sentinel after the last lines closes the last stretch of changes.
    common.emplace_back(n, m);

    TLineAlignment alignment;
    alignment.Kept.assign(m, -1);
    alignment.Replaced.assign(m, -1);
    int a = 0;
    int b = 0;
    for (const auto& [x, y] : common) {
        // Typed lines b .. y - 1 stand in the place of shown lines a .. x - 1, one for one while both last.
        for (int i = 0; b + i < y; ++i)
            if (a + i < x)
                alignment.Replaced[b + i] = a + i;
        if (y < m)
            alignment.Kept[y] = x;
        a = x + 1;
        b = y + 1;
    }
    return alignment;
}

std::string TypedBytes(std::string_view bytes, const std::string& codePage, std::string_view typed)
{
    // In a UTF-8 text every line is shown as its own bytes, so the typed lines are what is saved.
    const std::vector<std::string_view> typedLines = LinePieces(typed);
    std::string result;
    result.reserve(typed.size() + typed.size() / 8);
    if (IsValidUtf8(bytes)) {
        for (std::size_t i = 0; i < typedLines.size(); ++i)
            result.append(i > 0 ? "\r\n" : "").append(typedLines[i]);
        return result;
    }
    const std::vector<std::string_view> lines = LinePieces(bytes);
    std::deque<std::string> storage;
    const TLineAlignment alignment = AlignLines(ShownPieces(lines, codePage, storage), typedLines);
    for (std::size_t i = 0; i < typedLines.size(); ++i) {
        if (i > 0)
            result.append("\r\n");
        const std::string_view line = typedLines[i];
        if (alignment.Kept[i] >= 0) {
            result.append(lines[alignment.Kept[i]]);
            continue;
        }
        const int replaced = alignment.Replaced[i];
        result.append(TypedLineBytes(line, replaced >= 0 ? &lines[replaced] : nullptr, codePage,
                                     static_cast<int>(i) + 1));
    }
    return result;
}

TReread RereadTyped(std::string_view bytes, const std::string& from, const std::string& to, std::string_view typed)
{
    const std::vector<std::string_view> lines = LinePieces(bytes);
    const std::vector<std::string_view> typedLines = LinePieces(typed);
    std::deque<std::string> storage;
    const TLineAlignment alignment = AlignLines(ShownPieces(lines, from, storage), typedLines);
    const bool utf8 = IsValidUtf8(bytes);
    TReread reread;
    reread.Bytes.reserve(bytes.size() + typed.size() / 8);
    reread.Shown.reserve(typed.size() + typed.size() / 8);
    for (std::size_t i = 0; i < typedLines.size(); ++i) {
        if (i > 0) {
            reread.Bytes.append("\r\n");
            reread.Shown.append("\r\n");
        }
        const std::string_view line = typedLines[i];
        if (const int kept = alignment.Kept[i]; kept >= 0) {
            reread.Bytes.append(lines[kept]);
            AppendShown(reread.Shown, lines[kept], to);
            continue;
        }
        const int replaced = alignment.Replaced[i];
        if (utf8) {
            // Every line of a UTF-8 text is shown as its own bytes.
            reread.Bytes.append(line);
            reread.Shown.append(line);
            continue;
        }
        try {
            const std::string stored =
                TypedLineBytes(line, replaced >= 0 ? &lines[replaced] : nullptr, from, static_cast<int>(i) + 1);
            reread.Bytes.append(stored);
            AppendShown(reread.Shown, stored, to);
        } catch (const TError& unstorable) {
            // The line keeps the bytes it replaced, which it no longer shows: Save takes it back from what was typed.
            if (replaced >= 0)
                reread.Bytes.append(lines[replaced]);
            reread.Shown.append(line);
            if (reread.KeptAsTyped++ == 0)
                reread.FirstUnstorable = unstorable;
        }
    }
    return reread;
}
