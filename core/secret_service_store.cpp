#include "core/secret_service_store.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "core/message_log.h"

namespace {

// One item per profile; host, port and user must match as well for it to be
// given out.
const SecretSchema kSchema = {
    "org.ferrix.Password",
    SECRET_SCHEMA_NONE,
    {
        {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
        {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Profile names are compared as the INI reader compares section names, host
// names as DNS does: without regard to ASCII case.
std::string Folded(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// GDBus would otherwise start a bus of its own (dbus-launch) where none runs.
bool SessionBusPresent() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The failure's words go to the log; the secret never does.
void LogFailure(const char* what, GError* error) {
  LogPrintf("keyring: %s: %s", what, error ? error->message : "failed");
  if (error) g_error_free(error);
}

class SecretServiceStore : public PasswordStore {
 public:
  explicit SecretServiceStore(SecretService* service) : service_(service) {}
  ~SecretServiceStore() override { g_object_unref(service_); }

  const char* storeName() const override { return "the desktop keyring"; }
  bool keepsPasswords() const override { return true; }

  std::optional<std::string> getPassword(const PasswordKey& key) override {
    GError* error = nullptr;
    const std::string profile = Folded(key.profile), host = Folded(key.host);
    gchar* found = secret_password_lookup_sync(&kSchema, nullptr, &error, "profile", profile.c_str(), "host",
                                               host.c_str(), "port", static_cast<int>(key.port), "user",
                                               key.user.c_str(), nullptr);
    if (error) {
      LogFailure("lookup", error);
      return std::nullopt;
    }
    if (!found) return std::nullopt;
    std::string password(found);
    secret_password_free(found);
    return password;
  }

  bool setPassword(const PasswordKey& key, const std::string& password) override {
    removePasswords(key.profile);
    const std::string profile = Folded(key.profile), host = Folded(key.host);
    const std::string label =
        "Ferrix profile " + key.profile + " (" + key.user + " at " + key.host + " port " + std::to_string(key.port) + ")";
    GError* error = nullptr;
    gboolean stored = secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
                                                 nullptr, &error, "profile", profile.c_str(), "host", host.c_str(),
                                                 "port", static_cast<int>(key.port), "user", key.user.c_str(), nullptr);
    if (error || !stored) {
      LogFailure("store", error);
      return false;
    }
    return true;
  }

  void removePasswords(const std::string& profileName) override {
    const std::string profile = Folded(profileName);
    GError* error = nullptr;
    secret_password_clear_sync(&kSchema, nullptr, &error, "profile", profile.c_str(), nullptr);
    if (error) LogFailure("remove", error);
  }

 private:
  SecretService* service_;
};

}  // namespace

std::unique_ptr<PasswordStore> MakeSecretServiceStore() {
  if (!SessionBusPresent()) return nullptr;
  GError* error = nullptr;
  // Opening a session asks the service itself, so a bus without one (and
  // nothing to start one) answers no here, not at the first password.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (!service) {
    if (error) g_error_free(error);
    return nullptr;
  }
  return std::make_unique<SecretServiceStore>(service);
}
