/*
 * Puts a HomeState into a chosen condition by assigning its fields directly, without calling any
 * of its methods. Each setter changes one field and leaves the others alone: setting the phase,
 * for example, does not touch the status line or the progress, so a test that needs several fields
 * to agree sets each of them.
 */
#pragma once

#include "state/home_state.h"

// Sets the run fields that only the run controller writes, so the operations
// can be tried in every phase.
struct HomeStateTestAccess {
    static void setPhase(HomeState &state, TestPhase phase) { state.phase_ = phase; }
    static void setStatus(HomeState &state, const StatusLine &status) { state.statusLine_ = status; }
    static void setCancelRequested(HomeState &state, bool value) { state.cancelRequested_ = value; }
    static void setReading(HomeState &state, const SpeedReading &reading) { state.reading_ = reading; }
    static void setProgress(HomeState &state, double progress) { state.progress_ = progress; }
    static void setLiveMbps(HomeState &state, double value) { state.liveMbps_ = value; }
    static void setHistory(HomeState &state, const QList<TestHistoryEntry> &history) { state.history_ = history; }
    static void setIdentityLoading(HomeState &state, bool value) { state.identityLoading_ = value; }
    static void setProfileResults(HomeState &state, const QList<ProfileResult> &results)
    {
        state.profileResults_ = results;
    }
};
