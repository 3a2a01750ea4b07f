window.korvessanCredits = {"duration":12,"text":"Directed by\nMaya Okafor\n\nEdited by\nKorvessan\n\nMusic\nThe Harbour Band"};
