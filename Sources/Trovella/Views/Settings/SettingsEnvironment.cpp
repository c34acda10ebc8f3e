/*
 * Gathers pointers to the app-wide objects into one value that is copied freely; it owns none of
 * them and deletes nothing.
 */
#include "SettingsEnvironment.h"

#include "AppServices.h"
#include "HotKeyCenter.h"
#include "Workspace.h"

SettingsEnvironment SettingsEnvironment::app()
{
    AppServices &services = AppServices::shared();
    SettingsEnvironment env;
    env.library = services.library;
    env.settings = services.settings;
    env.connectors = services.connectors;
    env.agents = services.agents;
    env.hotKeys = &HotKeyCenter::shared();
    env.workspace = &Workspace::desktop();
    return env;
}
