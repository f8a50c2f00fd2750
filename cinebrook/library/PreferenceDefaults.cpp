/*
 * Supplies the fallback value of each "opt" preference key as one plist dictionary, used wherever
 * a setting has not been stored.
 */
#include "PreferenceDefaults.h"

namespace cinebrook {

platform::plist::Dictionary registeredPreferenceDefaults() {
    // Several values are menu positions rather than amounts: optMaxResultsType 3 reads as 50
    // results, optSkipIntervalNo 1 as 5 seconds, optThumbsSize 1 as 150 by 150, and
    // optMainMatrixCellScale 5.0 as a cell size of 125.
    return {
        {"optAppName", "Cinebrook"},
        {"optMaxResults", 30},
        {"optMaxResultsType", 3},
        {"optTabViewMainIndex", 0},
        {"optAutoPlay", true},
        {"optPlayRepeat", 0},
        {"optPlayInterval", 2.0},
        {"optPlayVolume", 0.5},
        {"optSkipIntervalNo", 1},
        {"optMovieKeepAspect", true},
        {"optShowMenuIcon", true},
        {"optShowAlertBeforeChange", true},
        {"optShowAlertAddToPlaylist", true},
        {"optSearchIncremental", true},
        {"optImportCopyProtectedVideo", true},
        {"optGalleryAutoClose", true},
        {"optChapterAutoClose", false},
        {"optChapterAutoIntervalSec", 15},
        {"optFontSizeList", 12.0},
        {"optThumbsSize", 1},
        {"optThumbsFrameType", 0},
        {"optThumbsFrameSecNo", 1},
        {"optMainRowHeight", 64.0},
        {"optMainMatrixCellScale", 5.0},
        {"optWindowThemeNo", 0},
    };
}

}  // namespace cinebrook
