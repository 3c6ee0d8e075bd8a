/*
 * Turns the command's findings into the tool's judgement. ComparedIn works out which staves and
 * measures the command looked at. JudgeFindings passes each finding through the judgements in list
 * order, and the first verdict decides. A finding judged intended moves to the outcome's intended
 * list with the id of the judging rule page; any other verdict keeps it as a note, and no verdict
 * keeps it as a warning. The misaligned fermatas of the compared range are then added, and the
 * whole list is sorted by measure and staff.
 */
#include "cli/judge.h"

#include <algorithm>

#include "cli/rules/judgement.h"
#include "cli/rules/misaligned_fermata.h"

Compared ComparedIn(const HostDocument& document) {
    const EREGION& selection = document.selection;
    Compared compared;
    int first = 1, last = document.StaffCount();
    compared.lastMeasure = document.MeasureCount();
    // An all-zero selection stands for the whole document; any non-zero measure makes the
    // selection's slots and measures the compared range.
    if (selection.startMeasure != 0 || selection.endMeasure != 0) {
        first = selection.startSlot;
        last = selection.endSlot;
        compared.firstMeasure = selection.startMeasure;
        compared.lastMeasure = selection.endMeasure;
    }
    // Each slot is turned into its staff, and the set drops any staff reached twice.
    for (int slot = first; slot <= last; ++slot)
        compared.staves.insert(document.SlotToStaff(static_cast<int16_t>(slot)));
    return compared;
}

void JudgeFindings(const ScoreTime& time, const Compared& compared, FileOutcome& outcome) {
    // A moved-from vector is valid but unspecified, so it is cleared before the kept findings are
    // pushed back into it.
    const std::vector<Finding> found = std::move(outcome.findings);
    outcome.findings.clear();
    for (const Finding& finding : found) {
        const OthersHold others = HoldOfOthers(time, finding.measure, finding.staff, compared.staves);
        const FindingScene scene{time, finding, others, compared.staves, found};
        std::optional<Verdict> verdict;
        const RulePage* by = nullptr;
        for (const Judgement& judgement : Judgements()) {
            // Without the others' fermatas in the model there is nothing to measure against.
            if (!others.Found()) break;
            if ((verdict = judgement.judge(scene))) {
                by = &judgement.page;
                break;
            }
        }
        Finding judged = finding;
        judged.rule = MissingFermataRule.id;
        if (verdict) judged.detail = verdict->detail;
        if (verdict && verdict->kind == Verdict::Intended) {
            // by is always set here, because verdict only holds a value in the iteration that also
            // assigns by.
            outcome.intended.push_back({std::move(judged), by->id});
            continue;
        }
        judged.note = verdict.has_value();
        outcome.findings.push_back(std::move(judged));
    }
    std::vector<Finding> misaligned =
        FindMisalignedFermatas(time, compared.staves, compared.firstMeasure, compared.lastMeasure);
    outcome.findings.insert(outcome.findings.end(), std::make_move_iterator(misaligned.begin()),
                            std::make_move_iterator(misaligned.end()));
    // In measure order; within a measure the command's order of staves, each staff's rules in turn.
    std::stable_sort(outcome.findings.begin(), outcome.findings.end(),
                     [](const Finding& a, const Finding& b) {
                         // The sort is stable, so a missing-fermata finding stays ahead of a
                         // misaligned one for the same measure and staff.
                         return a.measure != b.measure ? a.measure < b.measure : a.staff < b.staff;
                     });
}
