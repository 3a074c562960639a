/*
 * Checks that device names built from card entries or from hint descriptions come out as expected
 * and are cut to 31 characters.
 */
#include "platform/alsa/AlsaDeviceNaming.h"

#include <gtest/gtest.h>

namespace tesmira::platform
{
namespace
{

TEST(AlsaDeviceNaming, CardDevicesAreNamedAfterTheCardAndFurtherOnesNumbered)
{
    // Device 0 takes the bare card name, others get " #" and their number. The suffix counts
    // towards the 31 characters: " #1" takes 3, so the card name is cut to 28, while the same name
    // without a suffix fits whole.
    const std::vector<AlsaCardPcm> pcms = {
        {0, "HDA Intel PCH", 0},
        {0, "HDA Intel PCH", 3},
        {0, "HDA Intel PCH", 7},
        {1, "Olvek SPEAK 410 USB", 0},
        {2, "Olvek SPEAK 410 USB", 0}, // a second unit of the same product keeps the same name
        {3, "A USB Speakerphone With A Name!", 0},
        {3, "A USB Speakerphone With A Name!", 1},
        {4, "Thirty-two characters long name!", 0},
    };
    const std::vector<std::string> expected = {
        "HDA Intel PCH",
        "HDA Intel PCH #3",
        "HDA Intel PCH #7",
        "Olvek SPEAK 410 USB",
        "Olvek SPEAK 410 USB",
        "A USB Speakerphone With A Name!",
        "A USB Speakerphone With A Na #1",
        "Thirty-two characters long name",
    };
    const std::vector<std::string> names = NameCardDevices(pcms);
    EXPECT_EQ(names, expected);
    for (const std::string& name : names)
        EXPECT_LE(name.size(), 31u) << name;
}

TEST(AlsaDeviceNaming, HintNamesAreTheFirstLineOfTheDescriptionCut)
{
    // The cut is purely by length, so the last name keeps its trailing space as character 31.
    const std::pair<const char*, const char*> cases[] = {
        {"Olvek SPEAK 410 USB", "Olvek SPEAK 410 USB"},
        {"USB Audio, USB Audio\nDefault Audio Device", "USB Audio, USB Audio"},
        {"A description that goes on for far too long", "A description that goes on for "},
    };
    for (const auto& [description, name] : cases)
        EXPECT_EQ(NameFromHintDescription(description), name);
}

} // namespace
} // namespace tesmira::platform
