// korvessan: param amount 0 1 0.5
  	// korvessan: param tint color #FF8800
//korvessan:param gain 0 2 1
// korvessan: param lift -1.5e0 +2 -0.25
// korvessan: note slow
void main() {}
