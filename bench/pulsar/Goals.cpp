/*
 * Collects goals in the order they are added and prints them under one heading. Each goal appears
 * with its figure and a verdict of met, NOT met or not measured.
 */
#include "bench/pulsar/Goals.h"

#include "bench/pulsar/BenchOutput.h"

void Goals::add(const QString& goal, const QString& figure, std::optional<bool> met)
{
    FGoals.append({goal, figure, met});
}

void Goals::print(int count) const
{
    BenchOutput::line(QStringLiteral("goals at N = %1:").arg(count));
    for (const Goal& goal : FGoals) {
        const QString verdict = !goal.met ? QStringLiteral("not measured")
            : *goal.met                   ? QStringLiteral("met")
                                          : QStringLiteral("NOT met");
        BenchOutput::line(QStringLiteral("  %1: %2 -> %3").arg(goal.goal, goal.figure, verdict));
    }
}
