/*
 * Hands out the installed password store or, without one, a static INI-backed one; the installed
 * pointer is borrowed, so the store must outlive its use here.
 */
#include "core/password_store.h"

#include "core/message_log.h"

namespace {

IniPasswordStore iniStore;
PasswordStore* installed = nullptr;
bool noted = false;

}  // namespace

PasswordStore& passwordStore() { return installed ? *installed : iniStore; }

void InstallPasswordStore(PasswordStore* store) { installed = store; }

void NotePasswordStore() {
  if (noted) return;
  noted = true;
  LogPrintf("Passwords are kept in %s", passwordStore().storeName());
}

void ResetPasswordStoreNote() { noted = false; }
