// Small text-free layouts whose boxes are measured in a real browser (make_browser_boxes.sh) and
// arranged by the overlay (browser_test.js). Every element with an id is measured. The cases
// keep to what both arrange alike: no text (the overlay's letters have their own metrics), no
// margins that a browser would collapse (each case has padding), tables without spacing or cell
// padding, absolutely placed boxes with offsets.
this.BOX_CASES = {
  css: `
html { overflow: hidden }
body { margin: 0 }
.case { padding: 4px }
#c1 .p { width: 300px; height: 40px; margin: 10px 20px; padding: 5px; border: 3px solid #000 }
#c1 .q { height: 30px; width: 50%; margin-left: auto; margin-right: auto }
#c1 .r { height: 20px; padding: 0 10% }
#c2 { --w: 120px; --gap: 7px }
#c2 .i { --h: 18px }
#c3 .row { font-size: 0; line-height: 0; width: 200px }
#c3 .row span { display: inline-block; height: 30px }
#c4 .f { display: flex; justify-content: space-between; align-items: center; width: 500px; height: 60px }
#c4 .f > div { width: 100px; height: 20px }
#c4 .g { display: flex; height: 50px; margin-top: 10px }
#c4 .h { display: flex; justify-content: center; column-gap: 12px; width: 400px; height: 20px; margin-top: 6px }
#c4 .h > div, #c4 .k > div { width: 50px }
#c4 .k { display: flex; justify-content: space-around; align-items: flex-end; width: 300px; height: 40px; margin-top: 6px }
#c5 .col { display: flex; flex-direction: column; width: 300px; row-gap: 5px; padding: 6px; border-left: 2px solid #000 }
#c6 .grid { display: grid; grid-template-columns: repeat(3, 1fr); gap: 10px; width: 320px }
#c6 .grid > div { height: 20px }
#c6 .mixed { display: grid; grid-template-columns: 50px auto 1fr; width: 400px; margin-top: 8px }
#c7 table { border-spacing: 0 }
#c7 td { padding: 0 }
#c8 .box { position: relative; width: 400px; height: 200px; border: 5px solid #000 }
#c9 .bb { box-sizing: border-box; width: 200px; height: 50px; padding: 10px; border: 4px solid #000 }
#c9 .mx { width: 300px; max-width: 150px; height: 10px; padding: 0 5px }
#c9 .mn { width: 20px; min-width: 60px; height: 10px }
#c9 .outer { padding: 7px 9px; border: 2px solid #000; width: 200px }
#c10 { font-size: 20px }
#c11 .cj { display: flex; flex-direction: column; height: 100px; width: 120px; border: 1px solid #000 }
#c11 .cj > div { height: 20px; width: 30px }
#c11 .ib { display: inline-block; width: 40px; height: 20px; padding: 3px 5px; border: 2px solid #000; margin: 0 4px }
#c11 .pct { padding: 2% 5%; margin-top: 6px; width: 50%; height: 10px; min-height: 30px }
#c11 .cap { height: 100px; max-height: 24px; width: 10px }
#c11 .pg { display: grid; grid-template-columns: 40px 25% auto; column-gap: 6px; width: 500px; margin-top: 4px }
#c11 .pg > div { height: 12px }
#c12 .wr { display: flex; flex-wrap: wrap; width: 300px; column-gap: 6px; row-gap: 4px; padding: 3px; border: 1px solid #000 }
#c12 .wr > div { width: 70px; height: 20px; margin: 2px 3px; padding: 1px 4px; border: 2px solid #000 }
#c12 .wc { display: flex; flex-flow: row wrap; justify-content: center; align-items: center; width: 200px; margin-top: 6px }
#c12 .wc > div { width: 60px; height: 10px }
#c12 .ws { display: flex; flex-wrap: wrap; width: 160px; height: 120px; margin-top: 6px }
#c12 .ws > div { width: 50px }
/* c15: labels pressed against their holder's right side, boxes standing for their words */
#c15 .hold { position: relative; width: 200px; height: 64px; padding: 2px; border: 1px solid #000 }
#c15 .lab { position: absolute; padding: 2px 5px; font-size: 0; line-height: 0 }
#c15 .wd { display: inline-block; height: 10px }
#menu { position: absolute; inset: 0; display: flex; flex-direction: column; align-items: center; justify-content: center }
#menu .title { width: 300px; height: 40px; margin-bottom: 20px; font-size: 32px; color: #fff }
#menu .item { width: 200px; height: 32px; margin: 6px 0; padding: 0 8px; border: 2px solid #888; font-size: 16px }
#menu .bar { position: absolute; left: 0; right: 0; bottom: 0; height: 48px; display: flex; justify-content: space-between; align-items: center; padding: 0 24px }
#menu .bar > span { display: inline-block; width: 120px; height: 20px }
@media (max-width: 600px) { #c10 .w { width: 1px } }
@media (min-width: 601px) { #c10 .m { height: 11px } }
`,
  html: `
<section class="case" id="c1"><div class="p" id="b1"></div><div class="q" id="b2"></div><div class="r" id="b3"></div></section>
<section class="case" id="c2">
  <div id="p1" style="width: calc(100% - 40px); height: calc(10px * 3)"></div>
  <div id="p2" style="width: var(--w); height: var(--h, 25px); margin-top: var(--gap)"></div>
  <div class="i" id="p3" style="width: 25%; height: var(--h); padding-left: calc(5% + 3px)"></div>
  <div id="p4" style="width: calc((100% - 10px) / 4); height: calc(2 * (5px + 5px))"></div>
</section>
<section class="case" id="c3"><div class="row" id="r1"><span id="i1" style="width: 100px"></span><span id="i2" style="width: 50px; margin-left: 10px"></span><span id="i3" style="width: 60px"></span></div></section>
<section class="case" id="c4">
  <div class="f" id="f0"><div id="f1"></div><div id="f2"></div><div id="f3"></div></div>
  <div class="g" id="g0"><div id="g1" style="width: 80px"></div><div id="g2" style="width: 40px; height: 10px; margin: 5px"></div></div>
  <div class="h"><div id="h1"></div><div id="h2"></div></div>
  <div class="k"><div id="k1" style="height: 10px"></div><div id="k2" style="height: 20px"></div></div>
</section>
<section class="case" id="c5"><div class="col" id="o0"><div id="o1" style="height: 20px"></div><div id="o2" style="height: 10px; width: 100px; align-self: center"></div><div id="o3" style="height: 10px; width: 50px; align-self: flex-end; margin-right: 4px"></div></div></section>
<section class="case" id="c6">
  <div class="grid" id="d0"><div id="d1"></div><div id="d2"></div><div id="d3"></div><div id="d4" style="height: 30px"></div><div id="d5"></div></div>
  <div class="mixed" id="e0"><div id="e1" style="height: 15px"></div><div id="e2" style="width: 70px; height: 15px"></div><div id="e3" style="height: 25px"></div></div>
</section>
<section class="case" id="c7"><table id="t0"><tr><td id="t1" style="width: 100px; height: 20px"></td><td id="t2" style="width: 50px; height: 30px"></td></tr><tr><td id="t3" style="width: 80px; height: 10px"></td><td id="t4" style="height: 10px"></td></tr></table></section>
<section class="case" id="c8"><div class="box" id="a0">
  <div id="a1" style="position: absolute; left: 50%; top: 10px; width: 100px; height: 20px; transform: translateX(-50%)"></div>
  <div id="a2" style="position: absolute; right: 10px; bottom: 10px; width: 30px; height: 30px"></div>
  <div id="a3" style="position: absolute; left: 20px; right: 20px; top: 50px; bottom: 100px"></div>
  <div id="a4" style="position: absolute; left: 0; top: 0; margin: 5px; width: 10px; height: 10px"></div>
  <div id="a5" style="position: absolute; inset: 120px 300px 40px 60px"></div>
  <div id="a6" style="position: absolute; left: 100px; top: 100px; width: 40px; height: 20px; font-size: 10px; transform: translate(1.5em, calc(50% - 3px))"></div>
  <div id="a7" style="position: absolute; left: 200px; top: 20px; width: 30px; height: 10px; transform: translate3d(-2vw, 10%, 0)"></div>
  <div id="a8" style="--dx: 7px; position: absolute; left: 150px; top: 150px; width: 20px; height: 20px; transform: translateX(var(--dx)) translateY(calc((100% - 4px) / 2))"></div>
</div></section>
<section class="case" id="c9">
  <div class="bb" id="m1"></div>
  <div class="mx" id="m2"></div>
  <div class="mn" id="m3"></div>
  <div class="outer" id="m4"><div id="m5" style="height: 12px; margin: 0 10px"></div></div>
</section>
<section class="case" id="c10">
  <div class="w" id="u1" style="width: 5em; height: 1rem"></div>
  <div class="m" id="u2" style="width: 10vw"></div>
  <div id="u3" style="width: 2.5em; height: 5vh; padding: 0.5em"></div>
  <div id="u4" style="width: 30pt; height: 30pt; border-top: 2pt solid #000"></div>
</section>
<section class="case" id="c11">
  <div class="cj" id="j0" style="justify-content: center"><div id="j1"></div><div id="j2"></div></div>
  <div class="cj" style="justify-content: flex-end"><div id="j3"></div><div id="j4" style="margin-bottom: 5px"></div></div>
  <div class="cj" style="justify-content: space-between"><div id="j5"></div><div id="j6"></div><div id="j7"></div></div>
  <div style="font-size: 0; line-height: 0"><span class="ib" id="n1"></span><span class="ib" id="n2"></span></div>
  <div class="pct" id="n3"></div>
  <div class="cap" id="n4"></div>
  <div class="pg"><div id="n5"></div><div id="n6"></div><div id="n7" style="width: 33px"></div></div>
</section>
<section class="case" id="c12">
  <div class="wr" id="w0"><div id="w1"></div><div id="w2" style="width: 120px"></div><div id="w3"></div><div id="w4" style="height: 35px"></div><div id="w5"></div><div id="w6" style="align-self: flex-end"></div><div id="w7"></div></div>
  <div class="wc" id="v0"><div id="v1"></div><div id="v2" style="height: 30px"></div><div id="v3"></div><div id="v4" style="width: 90px"></div><div id="v5"></div></div>
  <div class="ws" id="s0"><div id="s1"></div><div id="s2" style="height: 20px"></div><div id="s3"></div><div id="s4"></div><div id="s5" style="height: 10px"></div></div>
</section>
<section class="case" id="c13">
  <style media="(max-width: 600px)">#c13 .w { width: 1px }</style>
  <style media="(min-width: 601px)">#c13 .m { height: 11px }</style>
  <style media="print, (min-width: 100px)">#c13 .l { width: 30px }</style>
  <style media="print">#c13 .l { height: 40px }</style>
  <div class="w" id="q1" style="height: 6px"></div>
  <div class="m" id="q2" style="width: 20px"></div>
  <div class="l" id="q3" style="height: 7px"></div>
</section>
<section class="case" id="c14">
  <div id="y1" style="width: 60px; height: 4px; padding: 2px"><div id="y2" style="height: 100%"></div><div id="y3" style="height: 50%; width: 30%"></div></div>
  <div id="y4" style="width: 60px"><div id="y5" style="height: 100%; min-height: 3px"></div><div id="y6" style="height: 40%"><div style="height: 12px"></div></div></div>
  <div id="y7" style="width: 80px; height: 20px"><div id="y8" style="width: 50%; height: 50%"><div id="y9" style="height: 50%"></div></div></div>
</section>
<section class="case" id="c15"><div class="hold">
  <div class="lab" id="x1" style="left: 174px; top: 0"><span class="wd" id="x2" style="width: 60px"></span></div>
  <div class="lab" id="x3" style="left: 174px; top: 16px; text-align: center"><span class="wd" id="x4" style="width: 60px"></span></div>
  <div class="lab" id="x5" style="left: 174px; top: 32px; text-align: right"><span class="wd" id="x6" style="width: 60px"></span></div>
  <div class="lab" id="x7" style="left: 164px; top: 48px"><span class="wd" id="x8" style="width: 50px"></span><span class="wd" id="x9" style="width: 30px"></span></div>
  <div class="lab" id="x10" style="left: 20px; top: 0"><span class="wd" id="x11" style="width: 50px"></span><span class="wd" id="x12" style="width: 30px"></span></div>
  <div class="lab" id="x13" style="left: 130px; top: 24px; text-align: right"><span class="wd" id="x14" style="width: 50px"></span><span class="wd" id="x15" style="width: 30px"></span></div>
</div></section>
<div id="menu">
  <div class="title" id="mt">KESTRUNE</div>
  <div class="item" id="mi1">PLAY</div>
  <div class="item" id="mi2">OPTIONS</div>
  <div class="item" id="mi3" style="position: relative">QUIT<div id="mi4" style="position: absolute; top: -2px; right: -2px; width: 8px; height: 8px"></div></div>
  <div class="bar" id="mb"><span id="mb1">A</span><span id="mb2">B</span></div>
</div>
`,
};
