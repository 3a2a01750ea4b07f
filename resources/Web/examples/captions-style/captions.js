window.korvessanCaptions = {"cues":[0,2.5,5],"director":[],"duration":7.5,"lines":["The harbour opens at dawn.","Every boat has a name.","And every name, a story."]};
