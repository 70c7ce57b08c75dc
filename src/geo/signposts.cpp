/*
 * Keeps the test track's sign posts as one compile-time table and answers from it: texts for a
 * list, coordinates for the slots, and the slot behind a text. Coordinates stay in DDMM.MMMMM as
 * typed in the table, so they need DdmmToDegrees before GreatCircleDistance. A caller runs fill()
 * before reading coordinates by a slot from slotOf(), since they are 0 until then.
 */
#include "geo/signposts.h"

#include <algorithm>

namespace rira {

namespace {

    struct SignPost {
        std::string_view listText;
        int slot;
        double latitude; // DDMM.MMMMM
        double longitude; // DDMM.MMMMM
    };

    // The test track's sign posts in list order. There is no sign post 13; slots 13 and 20 stay empty.
    constexpr std::array<SignPost, SignPostTable::kEntries> kSignPosts { {
        { "01 - S7", 1, 4447.72882, 9255.154474 },
        { "02 - E3", 2, 4447.841837, 9255.249295 },
        { "03 - A6", 3, 4447.941722, 9255.33604 },
        { "04 - State", 4, 4448.076075, 9255.360736 },
        { "05 - Grape", 5, 4447.982623, 9255.272952 },
        { "06 - H4", 6, 4447.833405, 9255.174509 },
        { "07 - T5", 7, 4447.707636, 9255.089752 },
        { "08 - X8", 8, 4447.595896, 9255.017192 },
        { "09 - Z9", 9, 4447.899001, 9255.147252 },
        { "10 - Dream", 10, 4448.012281, 9255.219618 },
        { "11 - Power", 11, 4448.001064, 9255.368726 },
        { "12 - C1", 12, 4447.803919, 9255.227755 },
        { "14 - Crown", 14, 4447.605545, 9255.062768 },
        { "15 - A7", 15, 4447.747881, 9255.108386 },
        { "16 - E4", 16, 4447.911771, 9255.215853 },
        { "17 - T3", 17, 4448.045845, 9255.303611 },
        { "18 - Apple", 18, 4448.023953, 9255.237282 },
        { "19 - H5", 19, 4447.85111, 9255.129713 },
    } };

    // Takes the texts from kSignPosts itself, so a list row and its table entry share an index.
    constexpr std::array<std::string_view, SignPostTable::kEntries> makeListTexts()
    {
        std::array<std::string_view, SignPostTable::kEntries> texts {};
        for (std::size_t i = 0; i < kSignPosts.size(); ++i)
            texts[i] = kSignPosts[i].listText;
        return texts;
    }

    constexpr std::array<std::string_view, SignPostTable::kEntries> kListTexts = makeListTexts();

} // namespace

const std::array<std::string_view, SignPostTable::kEntries>& SignPostTable::listTexts()
{
    return kListTexts;
}

// Indexes by slot, not by row: the row after "12 - C1" has index 12 but fills slot 14, which
// leaves 13 untouched.
void SignPostTable::fill()
{
    for (const SignPost& post : kSignPosts) {
        dblSignPostLat[post.slot] = post.latitude;
        dblSignPostLong[post.slot] = post.longitude;
    }
}

std::optional<int> SignPostTable::slotOf(std::string_view listText)
{
    const auto found = std::find_if(kSignPosts.begin(), kSignPosts.end(),
        [listText](const SignPost& post) { return post.listText == listText; });
    if (found == kSignPosts.end())
        return std::nullopt;
    return found->slot;
}

std::int32_t DistanceLine(std::int32_t typed, std::int32_t count)
{
    // The high bound first, so that an empty track still gives line 1.
    return std::max<std::int32_t>(1, std::min(typed, count));
}

} // namespace rira
