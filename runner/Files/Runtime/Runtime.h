// The runtime as a whole. Every subsystem keeps its mutable state in its own module and
// owns one reset that puts it back as a fresh process has it; Runtime_Reset calls them
// all, in an order that lets instances go before the tables their events use and lets
// the collector free what was made. Nothing registers itself here: a new subsystem adds
// its reset to Runtime_Reset.
#pragma once

// Returns the runner to its start state: no game, no rooms or instances, no global
// object, no built-in function registered, every hook and setting at its default, and
// the collector's heap empty. The name registries of variables (user and built-in)
// stay: the ids they handed out are held by native code for the life of the process.
void Runtime_Reset();

// Sends the platform layer's reports (memory manager, threads) to the runner's consoles
// and its error funnel. Each entry point calls it first; Runtime_Reset calls it again.
void Runtime_InstallPlatformReport();

// Stores the run-time checks flag (g_RuntimeChecks, on at start) and points the checked
// or unchecked forms of ds_grid_get and ds_grid_set into the built-in table.
void Runtime_SetChecks(bool on);
