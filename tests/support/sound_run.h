// Runs a game script headless with its mix captured in memory and its transcript kept, for
// checking sound frame by frame on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/engine_fixture.h"

namespace kv::testing {

constexpr size_t kSecond = 44100;

// Sample value of a full-scale-relative level through the mix.
inline int16_t Level(double value, int attenuation) {
  return static_cast<int16_t>(std::lrint(value * std::pow(10.0, -0.25 * attenuation / 20.0) * 32767.0));
}

// The actions of the transcript's events of one kind, in order.
inline std::vector<std::string> Actions(EngineHarness& h, const std::string& event) {
  std::vector<std::string> out;
  for (int i = 0;; ++i) {
    std::string a = h.EventField(event, "action", i);
    if (a == "<none>") return out;
    out.push_back(a);
  }
}

using Files = std::vector<std::pair<std::string, std::string>>;

struct SoundRun {
  std::vector<int16_t> audio;
  std::stringstream transcript;
  std::unique_ptr<EngineHarness> h;
  RunResult result;

  explicit SoundRun(const Files& files) {
    HeadlessOptions o;
    o.transcript = &transcript;
    o.audio_samples = &audio;
    h = std::make_unique<EngineHarness>(o);
    for (const auto& [name, bytes] : files) h->RawFile(name, bytes);
  }
  SoundRun& Run(const std::string& body, const std::string& define = "") {
    h->Script("*define\n" + define + "game\n*start\n" + body + "\nend\n");
    result = h->Run();
    return *this;
  }
  // Virtual time of the first transcript line holding all of `parts`, as a frame index.
  size_t FrameOf(std::initializer_list<std::string> parts) const {
    std::istringstream lines(transcript.str());
    for (std::string line; std::getline(lines, line);) {
      bool all = true;
      for (const std::string& p : parts) all = all && line.find(p) != std::string::npos;
      if (!all) continue;
      const size_t t = line.find("\"t\":");
      return static_cast<size_t>(std::stoull(line.substr(t + 4))) * kSecond / 1000;
    }
    ADD_FAILURE() << "no event with " << *parts.begin();
    return 0;
  }
  int16_t Left(size_t frame) const { return frame * 2 < audio.size() ? audio[frame * 2] : int16_t{-1}; }
  int32_t Num(int n) const { return h->engine().vars.num[static_cast<size_t>(n)]; }
};

}  // namespace kv::testing
