#pragma once

namespace trv::console {

class TVideo;
class TPreferences;
class TConsoleMainForm;
class TAboutBox;
class TFirmwareUpdate;
class TEDID_Edit;
class TMetaData;
class TEventLog;
class TCompareErrors;
class EventLogEngine;
class SettingsSink;

// The console's nine forms in their order of creation; the start-up fills it
// as it creates them, so a form made early sees the later ones once they exist.
struct ConsoleForms {
    TVideo* video = nullptr;
    TPreferences* preferences = nullptr;
    TConsoleMainForm* main = nullptr;
    TAboutBox* about = nullptr;
    TFirmwareUpdate* firmware = nullptr;
    TEDID_Edit* edid = nullptr;
    TMetaData* metaData = nullptr;
    TEventLog* eventLog = nullptr;
    TCompareErrors* compareErrors = nullptr;
    // The engine as the event-log window reads it and as the preferences
    // give it their settings, handed over when the engine is ready.
    EventLogEngine* eventLogEngine = nullptr;
    SettingsSink* settingsSink = nullptr;
};

}  // namespace trv::console
