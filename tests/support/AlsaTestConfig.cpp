#include "AlsaTestConfig.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tesmira::test
{
namespace
{
void ReplaceAll(std::string& text, const std::string& marker, const std::string& value)
{
    for (std::size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + value.size()))
        text.replace(at, marker.size(), value);
}
} // namespace

AlsaTestConfig::AlsaTestConfig(TestSandbox& sandbox, const AlsaTestSettings& settings)
    : m_path(sandbox.Root() / "alsa-test.conf")
{
    std::ifstream in(std::filesystem::path(TESMIRA_TEST_DATA_DIR) / "alsa" / "tesmira-test.conf.in");
    if (!in)
        throw std::runtime_error("the ALSA test configuration template is missing");
    std::stringstream text;
    text << in.rdbuf();
    std::string config = text.str();
    ReplaceAll(config, "@CAPTURE_FILE@", settings.captureFile.string());
    ReplaceAll(config, "@PLAYBACK_FILE@", settings.playbackFile.string());
    ReplaceAll(config, "@PULSE_SERVER@", settings.pulseServer);
    ReplaceAll(config, "@PULSE_SINK@", settings.pulseSink);
    ReplaceAll(config, "@PULSE_DESCRIPTION@", settings.pulseDescription);
    std::ofstream(m_path) << config;
    sandbox.SetEnv("ALSA_CONFIG_PATH", m_path.string());
}

} // namespace tesmira::test
