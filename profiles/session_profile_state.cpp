/*
 * Defines the shared profiles and mail address, and resets them together.
 */
#include "profiles/session_profile.h"

SessionProfile currentProfile;
SessionProfile editProfile;
std::string mailAddress;

void ResetProfiles() {
  currentProfile = SessionProfile{};
  editProfile = SessionProfile{};
  mailAddress.clear();
}
