#pragma once
// The page options of the command line (/H /L /R /S /V /W): the board's pages rearranged or
// shuffled, and the run speed, volume and window placement preset, before the board runs.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tallisk {

class TObj;

struct TPageOptions {
    // At least one option was found.
    bool Found = false;
    // /H: shuffle the pages after this one (-1 all pages).
    std::optional<std::int32_t> ShuffleAfter;
    // /L: the page list as written (digits, "-" and ",").
    std::optional<std::string> PageList;
    // /R: -1 stops the board's page animation, 0 or more starts it with that number; -2 none.
    std::int32_t AnimationRequest = -2;
    std::optional<std::int32_t> Speed;
    std::optional<std::int32_t> Volume;
    // /W: 0 framed, 1 framed and centred, 2 borderless and centred; other values are not kept.
    std::optional<std::int32_t> Placement;
};

// Scans the command line as CommandLineFromArguments writes it: quoted words are skipped, an
// option is a "/" at the start of a word with its letter (either case) and the value up to the
// next blank; a number is read up to its first character that is no digit (none: 0), a page list
// must be digits, "-" and "," only.  "/P" is never read: a password on the
// command line is readable by every user of the machine, so the board asks for it in its dialog.
TPageOptions ParsePageOptions(const std::string& commandLine);

// The pages a /L list names, in list order, of a board of `pageCount` pages.  "a-b" runs
// backwards when a > b; "-b" reads as -b..b; pages outside the board are skipped.
std::vector<std::int32_t> ListedPages(const std::string& list, std::int32_t pageCount);

// The board's pages become the listed pages in list order, each with its placements, name,
// time, effect word, picture and drawing layer.  An empty list changes nothing.
void RebuildPages(TObj& board, const std::vector<std::int32_t>& pages);

// Shuffles the pages after `after` (-1: all); `random(n)` answers 0..n-1.  Every page position
// is exchanged with another, never with itself; layers go with their pages.
void ShufflePages(TObj& board, std::int32_t after, const std::function<std::int32_t(std::int32_t)>& random);

}  // namespace tallisk
