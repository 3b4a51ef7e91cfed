#pragma once

#include "engine/speed_test_client.h"

#include <QList>
#include <QUrl>

#include <functional>

// Samples in one speed run's ping series.
inline constexpr int pingSampleCount = 5;

// The address of sample `sample`: `base` with its whole query replaced by
// bytes=1&r=<sample>, so no cache on the way can answer in the server's place.
QUrl pingSampleUri(const QUrl &base, int sample);

// Mean absolute difference of successive latencies; 0.0 for fewer than two.
double calculateJitter(const QList<double> &latenciesMs);

// What the series needs from its owner, asked afresh at every sample.
struct PingHooks {
    // Throws to end the series before the next request (a stop was asked).
    std::function<void()> stopCheck;
    // The address to ping now; it follows the server setting between samples.
    std::function<QUrl()> pingUri;
    // Called after each sample with the fraction of the series done.
    std::function<void(double progress)> publish;
    // Ends the sample in flight at once (a stop was asked).
    CancelToken cancel;
};

// Times `pingSampleCount` one-byte downloads, one after the other, each from
// just before the request to the end of its body as the client times it. A
// failed request ends the series and its failure is passed on.
QCoro::Task<QList<double>> measurePingSeries(SpeedTestClient &client, PingHooks hooks);
