/*
 * Keeps one program-wide RegionalSettings. It is built from the United States defaults on first
 * use, and setRegionalSettings replaces it by assignment.
 */
#include "dataset/regional.h"

namespace kova {
namespace {
RegionalSettings& current() {
  static RegionalSettings settings = RegionalSettings::unitedStates();
  return settings;
}
}  // namespace

const RegionalSettings& regionalSettings() { return current(); }
void setRegionalSettings(const RegionalSettings& settings) { current() = settings; }

}  // namespace kova
