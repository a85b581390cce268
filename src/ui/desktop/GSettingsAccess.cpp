// Inside the GSettings module: the schemas and keys through GIO.
#include "base/LazyModule.h"
#include "ui/desktop/DesktopLog.h"
#include "ui/desktop/GSettingsModule.h"

// GIO names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <gio/gio.h>

#include <cstring>
#include <memory>

namespace umbravue::ui {
namespace {

struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// The source belongs to GIO and is not released here, while a found schema is a new reference that
// the pointer gives back. TRUE searches the parent sources too.
std::unique_ptr<GSettingsSchema, SchemaUnref> lookUpSchema(const QString& schema)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) {
        qCInfo(desktopLog) << "no GSettings schemas are installed";
        return nullptr;
    }
    std::unique_ptr<GSettingsSchema, SchemaUnref> found(
        g_settings_schema_source_lookup(source, schema.toUtf8().constData(), TRUE));
    if (!found) qCInfo(desktopLog) << "GSettings schema" << schema << "is not installed";
    return found;
}

bool hasGSetting(const QString& schema, const QString& key)
{
    const auto found = lookUpSchema(schema);
    const bool has = found && g_settings_schema_has_key(found.get(), key.toUtf8().constData());
    if (found && !has) qCInfo(desktopLog) << "GSettings schema" << schema << "has no key" << key;
    return has;
}

// The desktop's settings store (dconf) takes a change only through the session bus; without
// one, GSettings would say yes and keep nothing.
bool storeIsReachable(GSettings* settings)
{
    GSettingsBackend* backend = nullptr;
    g_object_get(settings, "backend", &backend, nullptr);
    const std::unique_ptr<GSettingsBackend, ObjectUnref> held(backend);
    if (!backend || std::strcmp(G_OBJECT_TYPE_NAME(backend), "DConfSettingsBackend") != 0)
        return true;
    GError* error = nullptr;
    const std::unique_ptr<GDBusConnection, ObjectUnref> bus(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (error) g_error_free(error);
    if (!bus) qCInfo(desktopLog) << "no session bus: GSettings cannot store the change";
    return bus != nullptr;
}

bool setGSetting(const QString& schema, const QString& key, const QString& value)
{
    const auto found = lookUpSchema(schema);
    if (!found) return false;  // g_settings_new would end the program for a missing schema
    std::unique_ptr<GSettings, ObjectUnref> settings(
        g_settings_new_full(found.get(), nullptr, nullptr));
    if (!storeIsReachable(settings.get())) return false;
    const bool set =
        g_settings_set_string(settings.get(), key.toUtf8().constData(), value.toUtf8().constData());
    g_settings_sync();
    if (!set) qCInfo(desktopLog) << "GSettings refused to set" << schema << key;
    return set;
}

}  // namespace
}  // namespace umbravue::ui

UMBRAVUE_MODULE_ENTRY const void* umbravueGSettings()
{
    // Static, because the pointer is used after this function returns. The caller casts it from
    // void back to GSettingsModule, so both sides must be built with the same struct.
    static const umbravue::ui::GSettingsModule Calls{umbravue::ui::hasGSetting,
                                                     umbravue::ui::setGSetting};
    return &Calls;
}
