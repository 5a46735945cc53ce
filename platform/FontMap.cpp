/*
 * Maps the design's font names to faces: five named faces become Inter at set weights, the system
 * names give the system font at 400 or 700, and any other name gives an invalid face.
 */
#include "FontMap.h"

namespace platform {

FontFace mapFontName(const QString &designName)
{
    static const QString inter = QStringLiteral("Inter");
    struct Entry
    {
        const char *name;
        int weight;
    };
    static constexpr Entry entries[] = {
        {"HelveticaNeue", 400},
        {"HelveticaNeue-Light", 300},
        {"HelveticaNeue-UltraLight", 200},
        {"HelveticaNeue-Bold", 700},
        {"HelveticaNeue-Medium", 500},
    };
    for (const auto &e : entries) {
        // Compared exactly and case-sensitively, so a name that differs in case falls through.
        if (designName == QLatin1String(e.name))
            return FontFace{inter, e.weight, false, true};
    }
    if (designName == QLatin1String("System") || designName == QLatin1String(".AppleSystemUIFont")
        || designName == QLatin1String("systemFont"))
        return FontFace{QString(), 400, true, true};
    if (designName == QLatin1String("System-Bold") || designName == QLatin1String("boldSystemFont"))
        return FontFace{QString(), 700, true, true};
    // A default FontFace has valid false, which marks the name as unknown.
    return FontFace{};
}

} // namespace platform
