/*
 * Builds the shared run record: the annotations as given, a label joining the stack's decoder ids
 * with " > ", and each known decoder's rows in catalog order.
 */
#include "DecoderRunOnScreen.h"

#include "DecoderCatalog.h"

DecoderRun DecoderRunOnScreen(const std::vector<DecoderSetup>& stack, ChannelNameList names,
                              std::shared_ptr<const AnnotationStore> annotations)
{
    DecoderRun run;
    run.annotations = std::move(annotations);
    for (const DecoderSetup& setup : stack) {
        if (!run.label.empty())
            run.label += " > ";
        run.label += setup.id;
        const DecoderInfo* info = FindDecoder(setup.id).info;
        // A decoder the catalog lacks still names itself in the label but adds no channels or
        // rows.
        if (!info)
            continue;
        std::string channels;
        for (const DecoderChannel& c : info->channels) {
            const auto assigned = setup.channels.find(c.id);
            // Channels unassigned, negative or past the list of names are left out of the label.
            if (assigned == setup.channels.end() || assigned->second < 0 || static_cast<std::size_t>(assigned->second) >= names.size())
                continue;
            channels += (channels.empty() ? "" : ", ") + c.name + "=" + names[static_cast<std::size_t>(assigned->second)];
        }
        if (!channels.empty())
            run.label += " (" + channels + ")";
        for (std::size_t r = 0; r < info->rows.size(); ++r)
            run.rows.push_back({setup.id, static_cast<int>(r), info->rows[r].id, info->rows[r].desc});
    }
    return run;
}
