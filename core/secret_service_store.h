// The desktop keyring through the Secret Service (GNOME Keyring, KWallet's
// service), by libsecret. Built apart from the engine, so that only the
// program and its keyring tests link GLib.
#pragma once

#include <memory>

#include "core/password_store.h"

// The keyring when a session bus is there and a Secret Service answers on it;
// nullptr otherwise (the caller keeps the INI file's PWD). Never starts a
// session bus of its own.
std::unique_ptr<PasswordStore> MakeSecretServiceStore();
